// SPDX-License-Identifier: AGPL-3.0-or-later
#include "reader/outline_reader.h"

#include <mupdf/pdf.h>

#include <unordered_set>

#include "engine/engine_call.h"
#include "platform/utf.h"
#include "reader/destination_page.h"
#include "reader/link_target.h"

namespace tov::reader {

namespace {

// One outline dictionary as plain data (engine strings owned until freed).
struct RawItem {
  char* title = nullptr;
  char* uri = nullptr;
  int open = 0;
  pdf_obj* first = nullptr;  // borrowed from the document
  pdf_obj* next = nullptr;
  int number = 0;            // object number, 0 for a direct dictionary
  TovTarget target{-1, 0, 0.0f, 0.0f};
  bool external = false;
};

void FreeRaw(fz_context* ctx, RawItem* raw) noexcept {
  fz_free(ctx, raw->title);
  fz_free(ctx, raw->uri);
  raw->title = raw->uri = nullptr;
}

// Reads one outline dictionary but for where it leads. Engine work.
void ReadItem(fz_context* ctx, pdf_obj* node, RawItem* raw) {
  raw->number = pdf_to_num(ctx, node);
  pdf_obj* title = pdf_dict_get(ctx, node, PDF_NAME(Title));
  if (title != nullptr) raw->title = fz_strdup(ctx, pdf_to_text_string(ctx, title));
  raw->open = pdf_dict_get_int(ctx, node, PDF_NAME(Count)) > 0 ? 1 : 0;
  raw->first = pdf_dict_get(ctx, node, PDF_NAME(First));
  raw->next = pdf_dict_get(ctx, node, PDF_NAME(Next));
  if (!pdf_is_dict(ctx, raw->first)) raw->first = nullptr;
  if (!pdf_is_dict(ctx, raw->next)) raw->next = nullptr;
}

// Where one outline dictionary leads: its destination (or GoTo action),
// or else its other action. A destination that names no page of the
// document leads nowhere. Engine work.
void ReadTarget(fz_context* ctx, pdf_document* pdf, pdf_obj* node, RawItem* raw) {
  pdf_obj* dest = DestinationOf(ctx, node);
  pdf_obj* action = pdf_dict_get(ctx, node, PDF_NAME(A));
  if (dest != nullptr) {
    if (NamesNoPage(ctx, pdf, dest)) return;
    raw->uri = pdf_parse_link_dest(ctx, pdf, NamedDestination(ctx, pdf, dest));
  } else if (action != nullptr) {
    raw->uri = pdf_parse_link_action(ctx, pdf, action, -1);
  }
  raw->target = ResolveTarget(ctx, &pdf->super, raw->uri, &raw->external);
}

struct Walk {
  fz_context* ctx;
  pdf_document* pdf;
  std::vector<OutlineEntry>* out;
  std::unordered_set<int> seen;  // indirect outline dictionaries visited

  // The chain that starts at first, as children of parent at level.
  // Returns the number of items it added at that level.
  int Chain(pdf_obj* first, int32_t parent, int level) {
    int count = 0;
    int32_t previous = -1;
    for (pdf_obj* node = first; node != nullptr;) {
      if (out->size() >= static_cast<size_t>(kMaxOutlineItems)) break;
      RawItem raw;
      const int code = EngineTry(ctx, [&] { ReadItem(ctx, node, &raw); });
      if (code != 0) {
        FreeRaw(ctx, &raw);
        break;  // the rest of this chain cannot be followed
      }
      // A target the engine cannot read leads nowhere; the item stays.
      if (EngineTry(ctx, [&] { ReadTarget(ctx, pdf, node, &raw); }) != 0) {
        fz_free(ctx, raw.uri);
        raw.uri = nullptr;
        raw.target = TovTarget{-1, 0, 0.0f, 0.0f};
        raw.external = false;
      }
      // A dictionary met again closes a loop: the chain ends there.
      if (raw.number != 0 && !seen.insert(raw.number).second) {
        FreeRaw(ctx, &raw);
        break;
      }
      OutlineEntry entry;
      entry.item.level = level;
      entry.item.parent = parent;
      entry.item.nextSibling = -1;
      entry.item.childCount = 0;
      entry.item.open = raw.open;
      entry.item.target = raw.target;
      entry.title = raw.title != nullptr ? tov::platform::Utf8ToUtf16(raw.title) : tov::platform::Utf16String();
      if (raw.external && raw.uri != nullptr) entry.uri = tov::platform::Utf8ToUtf16(raw.uri);
      pdf_obj* children = raw.first;
      node = raw.next;
      FreeRaw(ctx, &raw);

      const int32_t index = static_cast<int32_t>(out->size());
      out->push_back(std::move(entry));
      if (previous >= 0) (*out)[static_cast<size_t>(previous)].item.nextSibling = index;
      previous = index;
      ++count;
      if (children != nullptr && level + 1 < kMaxOutlineDepth)
        (*out)[static_cast<size_t>(index)].item.childCount = Chain(children, index, level + 1);
    }
    return count;
  }
};

}  // namespace

bool ReadOutline(fz_context* ctx, fz_document* doc, std::vector<OutlineEntry>* out) {
  out->clear();
  pdf_obj* first = nullptr;
  pdf_document* pdf = nullptr;
  const int code = EngineTry(ctx, [&] {
    pdf = pdf_specifics(ctx, doc);
    if (pdf == nullptr) return;
    pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root));
    pdf_obj* outlines = pdf_dict_get(ctx, root, PDF_NAME(Outlines));
    first = pdf_dict_get(ctx, outlines, PDF_NAME(First));
    if (!pdf_is_dict(ctx, first)) first = nullptr;
  });
  if (code != 0) return false;
  if (pdf == nullptr || first == nullptr) return true;
  Walk walk{ctx, pdf, out, {}};
  walk.Chain(first, -1, 0);
  return true;
}

}  // namespace tov::reader
