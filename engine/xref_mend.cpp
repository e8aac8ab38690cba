// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/xref_mend.h"

#include "engine/engine_call.h"
#include "engine/engine_version.h"

namespace tov::engine {

namespace {

// The entry of object `num` in one section, or null when the section does
// not define it.
pdf_xref_entry* EntryIn(pdf_xref* xref, int num) noexcept {
  if (num >= xref->num_objects) return nullptr;
  for (pdf_xref_subsec* sub = xref->subsec; sub != nullptr; sub = sub->next) {
    if (num < sub->start || num >= sub->start + sub->len) continue;
    pdf_xref_entry* entry = &sub->table[num - sub->start];
    if (entry->type != 0) return entry;
  }
  return nullptr;
}

// Gives `older` what the engine's move gives it, where it still shares
// newer's (the newer entry is the one the engine and its callers use): a
// deep copy of the object, the version before the change, or, when memory
// is short for that, no object (a section read from the file reads it again
// when asked), and no stream buffer. Never another reference to the shared
// object: a later mend could not tell it from a half-move.
void Unshare(fz_context* ctx, const pdf_xref_entry* newer, pdf_xref_entry* older) noexcept {
  if (older->obj != nullptr && older->obj == newer->obj) {
    pdf_obj* shared = older->obj;
    pdf_obj* copy = nullptr;
    if (EngineTry(ctx, [&] { copy = pdf_deep_copy_obj(ctx, shared); }) != 0) copy = nullptr;
    older->obj = copy;
  }
  if (older->stm_buf != nullptr && older->stm_buf == newer->stm_buf) older->stm_buf = nullptr;
}

}  // namespace

void MendGrownXref(pdf_document* pdf) noexcept {
  if (pdf == nullptr || pdf->xref_sections == nullptr) return;
  const int indexed = pdf->max_xref_len;
  for (int s = 0; s < pdf->num_xref_sections; ++s) {
    pdf_xref* xref = &pdf->xref_sections[s];
    pdf_xref_subsec* sub = xref->subsec;
    if (xref->num_objects <= indexed || sub == nullptr || sub->next != nullptr || sub->start != 0 ||
        sub->len != xref->num_objects)
      continue;
    bool empty = true;
    for (int i = indexed; empty && i < sub->len; ++i) {
      const pdf_xref_entry& entry = sub->table[i];
      empty = (entry.type == 0 || entry.type == 'f') && entry.obj == nullptr && entry.stm_buf == nullptr;
    }
    if (!empty) continue;
    // The table keeps its room; only its length goes back.
    sub->len = indexed;
    xref->num_objects = indexed;
  }
}

void MendHalfMovedObjects(fz_context* ctx, pdf_document* pdf) noexcept {
  if (ctx == nullptr || pdf == nullptr || pdf->xref_sections == nullptr || pdf->num_xref_sections < 2) return;
  int length = 0;
  for (int s = 0; s < pdf->num_xref_sections; ++s)
    if (pdf->xref_sections[s].num_objects > length) length = pdf->xref_sections[s].num_objects;
  // A failed move leaves the pointer shared by two neighbours of the chain
  // of sections that define the number; a later move of the same number
  // puts a section between them. So each entry is compared with the newer
  // ones (the newest kMaxNewer of them: an object changed again after as
  // many saves).
  constexpr int kMaxNewer = 32;
  const pdf_xref_entry* newer[kMaxNewer];
  for (int num = 0; num < length; ++num) {
    int defined = 0;
    for (int s = 0; s < pdf->num_xref_sections; ++s) {
      pdf_xref_entry* entry = EntryIn(&pdf->xref_sections[s], num);
      if (entry == nullptr) continue;
      const int compared = defined < kMaxNewer ? defined : kMaxNewer;
      for (int i = 0; i < compared; ++i) Unshare(ctx, newer[(defined - 1 - i) % kMaxNewer], entry);
      newer[defined % kMaxNewer] = entry;
      ++defined;
    }
  }
}

void MendFailedChange(fz_context* ctx, pdf_document* pdf) noexcept {
  MendGrownXref(pdf);
  MendHalfMovedObjects(ctx, pdf);
}

}  // namespace tov::engine
