// SPDX-License-Identifier: AGPL-3.0-or-later
#include "text/page_text_reading.h"

#include <cstring>

#include "engine/engine_allocator.h"
#include "engine/engine_call.h"
#include "text/stext_dehyphenate.h"

namespace tov::text {

namespace {

// The engine's page search (fz_search_page) makes its structured text with
// FZ_STEXT_DEHYPHENATE; the same joins are made afterwards here
// (engine/stext_dehyphenate.h says why).
constexpr int kSearchTextFlags = 0;
// The engine's plain-text output (mutool draw -F txt) makes its so.
constexpr int kPlainTextFlags = FZ_STEXT_MEDIABOX_CLIP;

// A page as structured text with the given flags, made as the engine's
// plain-text output (mutool draw -F txt) makes it: the page (contents,
// annotations, widgets: fz_run_page) recorded into a display list, the list
// run into the text device over the page's bounds. The list leaves out
// what a clip hides entirely, so text that no one sees on the page is not
// in its text and search does not find it. Null when the engine fails.
fz_stext_page* MakeText(fz_context* ctx, fz_page* page, int flags) noexcept {
  fz_display_list* list = nullptr;
  fz_stext_page* text = nullptr;
  fz_device* dev = nullptr;
  fz_stext_options options;
  std::memset(&options, 0, sizeof options);
  options.flags = flags;
  // One zeroed cookie for both runs: with it the interpreter counts the
  // errors of a damaged stream instead of raising them.
  fz_cookie cookie;
  std::memset(&cookie, 0, sizeof cookie);
  // Text made while the engine ran out of memory may lack what it could not
  // load (a font's character map): none rather than other text.
  const tov::engine::ShortfallWatch memory;
  const int code = EngineTry(
      ctx,
      [&] {
        const fz_rect bounds = fz_bound_page(ctx, page);
        list = fz_new_display_list(ctx, bounds);
        dev = fz_new_list_device(ctx, list);
        fz_run_page(ctx, page, dev, fz_identity, &cookie);
        fz_close_device(ctx, dev);
        fz_drop_device(ctx, dev);
        dev = nullptr;
        text = fz_new_stext_page(ctx, bounds);
        dev = fz_new_stext_device(ctx, text, &options);
        fz_run_display_list(ctx, list, dev, fz_identity, fz_infinite_rect, &cookie);
        fz_close_device(ctx, dev);
      },
      [&] {
        fz_drop_device(ctx, dev);
        fz_drop_display_list(ctx, list);
      });
  if (code != 0 || memory.RanShort()) {
    fz_drop_stext_page(ctx, text);
    return nullptr;
  }
  return text;
}

}  // namespace

fz_stext_page* SearchableText(fz_context* ctx, fz_page* page) noexcept {
  if (page == nullptr) return nullptr;
  fz_stext_page* text = MakeText(ctx, page, kSearchTextFlags);
  DehyphenateLines(ctx, text);
  return text;
}

bool FindHits(fz_context* ctx, fz_stext_page* text, const char* needle, std::vector<TovQuad>* quads,
              std::vector<int32_t>* firsts) {
  quads->clear();
  firsts->clear();
  static_assert(sizeof(TovQuad) == sizeof(fz_quad), "a quad is four points");
  // The engine fills at most the room it is given: grow until a search
  // leaves room over, so that no hit is lost.
  std::vector<fz_quad> found(256);
  std::vector<int> marks(found.size());
  int n = 0;
  for (;;) {
    fz_quad* q = found.data();
    int* m = marks.data();
    const int room = static_cast<int>(found.size());
    if (EngineTry(ctx, [&] { n = fz_search_stext_page(ctx, text, needle, m, q, room); }) != 0) return false;
    if (n < room || found.size() >= (static_cast<size_t>(1) << 24)) break;
    found.resize(found.size() * 4);
    marks.resize(found.size());
  }
  quads->reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    if (marks[static_cast<size_t>(i)] != 0 || i == 0) firsts->push_back(i);
    TovQuad t;
    std::memcpy(&t, &found[static_cast<size_t>(i)], sizeof t);
    quads->push_back(t);
  }
  return true;
}

bool ReadPlainText(fz_context* ctx, fz_page* page, tov::platform::Utf16String* out) {
  out->clear();
  if (page == nullptr) return true;
  fz_stext_page* text = MakeText(ctx, page, kPlainTextFlags);
  if (text == nullptr) return false;
  // Structured text is plain linked data: walked here without the engine.
  try {
    for (fz_stext_block* block = text->first_block; block != nullptr; block = block->next) {
      if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
      for (fz_stext_line* line = block->u.t.first_line; line != nullptr; line = line->next) {
        for (fz_stext_char* ch = line->first_char; ch != nullptr; ch = ch->next) tov::platform::AppendCodePoint(out, ch->c);
        out->push_back(u'\n');
      }
      out->push_back(u'\n');
    }
  } catch (...) {
    fz_drop_stext_page(ctx, text);
    throw;
  }
  fz_drop_stext_page(ctx, text);
  return true;
}

}  // namespace tov::text
