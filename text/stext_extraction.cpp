// SPDX-License-Identifier: AGPL-3.0-or-later
#include "text/stext_extraction.h"

#include <cstring>

#include "engine/engine_allocator.h"
#include "engine/engine_call.h"

namespace {

// New structured text of media box bounds, filled by run (engine work that
// draws into the device with the cookie), the device closed. Returns as
// ExtractStructuredText.
template <class Run>
int Extract(fz_context* ctx, fz_rect bounds, fz_stext_page** out, Run run) noexcept {
  *out = nullptr;
  fz_stext_page* text = nullptr;
  fz_device* dev = nullptr;
  bool closed = false;
  // One zeroed cookie for every run: with it the interpreter counts the
  // errors of a damaged stream instead of raising them.
  fz_cookie cookie;
  std::memset(&cookie, 0, sizeof cookie);
  // Text the engine made while it ran out of memory may lack what it could
  // not load (a font's character map): none rather than other text.
  const tov::engine::ShortfallWatch memory;
  int code = EngineTry(
      ctx,
      [&] {
        // Both raise rather than return null when they fail.
        text = fz_new_stext_page(ctx, bounds);
        dev = fz_new_stext_device(ctx, text, nullptr);
        run(dev, &cookie);
        fz_close_device(ctx, dev);
        closed = true;
      },
      [&] {
        if (dev != nullptr) {
          // Closing after an error only flushes the device; its own errors
          // no longer matter.
          if (!closed) EngineTry(ctx, [&] { fz_close_device(ctx, dev); });
          fz_drop_device(ctx, dev);
        }
      });
  if (code == 0 && memory.RanShort()) code = FZ_ERROR_MEMORY;
  if (code != 0) {
    DropStructuredText(ctx, text);
    return code;
  }
  *out = text;
  return 0;
}

}  // namespace

int ExtractStructuredText(fz_context* ctx, fz_page* page, fz_stext_page** out) noexcept {
  fz_rect bounds = fz_make_rect(0, 0, 0, 0);
  if (page != nullptr) {
    const int code = EngineTry(ctx, [&] { bounds = fz_bound_page(ctx, page); });
    if (code != 0) {
      *out = nullptr;
      return code;
    }
  }
  return Extract(ctx, bounds, out, [&](fz_device* dev, fz_cookie* cookie) {
    if (page == nullptr) return;
    fz_run_page_contents(ctx, page, dev, fz_identity, cookie);
    fz_run_page_annots(ctx, page, dev, fz_identity, cookie);
    fz_run_page_widgets(ctx, page, dev, fz_identity, cookie);
  });
}

int ExtractStructuredTextFromList(fz_context* ctx, fz_display_list* contents, fz_page* page, fz_rect bounds,
                                  fz_stext_page** out) noexcept {
  return Extract(ctx, bounds, out, [&](fz_device* dev, fz_cookie* cookie) {
    if (contents != nullptr) fz_run_display_list(ctx, contents, dev, fz_identity, fz_infinite_rect, cookie);
    if (page == nullptr) return;
    fz_run_page_annots(ctx, page, dev, fz_identity, cookie);
    fz_run_page_widgets(ctx, page, dev, fz_identity, cookie);
  });
}

void DropStructuredText(fz_context* ctx, fz_stext_page* text) noexcept {
  if (text != nullptr) fz_drop_stext_page(ctx, text);
}
