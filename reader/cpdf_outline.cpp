// SPDX-License-Identifier: AGPL-3.0-or-later
#include "reader/cpdf_outline.h"

#include "reader/entry_at.h"

using tov::reader::EntryAt;
using tov::reader::OutlineEntry;

// Answers queries from the stored outline entries alone, without the engine; an index that
// EntryAt() finds no entry for gives 0 or null.
int32_t CpdfOutline::GetCount() { return static_cast<int32_t>(entries_.size()); }

int32_t CpdfOutline::GetItem(int32_t index, TovOutlineItem* out) {
  const OutlineEntry* e = EntryAt(entries_, index);
  if (out == nullptr || e == nullptr) return 0;
  *out = e->item;
  return 1;
}

// The pointer goes into the entry's own string, so it lasts as long as the outline object. An item
// with an empty title gives an empty string; null means a bad index.
const tovchar_t* CpdfOutline::GetTitle(int32_t index) {
  const OutlineEntry* e = EntryAt(entries_, index);
  return e != nullptr ? e->title.c_str() : nullptr;
}

// Null also for a valid item whose target lacks the external flag.
const tovchar_t* CpdfOutline::GetUri(int32_t index) {
  const OutlineEntry* e = EntryAt(entries_, index);
  if (e == nullptr) return nullptr;
  return (e->item.target.flags & TOV_TARGET_EXTERNAL) != 0 ? e->uri.c_str() : nullptr;
}
