// SPDX-License-Identifier: AGPL-3.0-or-later
#include "reader/cpdf_link_list.h"

#include "reader/entry_at.h"

using tov::reader::EntryAt;
using tov::reader::LinkEntry;

// Answers queries from the stored link entries alone, without the engine; an index that EntryAt()
// finds no entry for gives 0 or null.
int32_t CpdfLinkList::GetCount() { return static_cast<int32_t>(entries_.size()); }

int32_t CpdfLinkList::GetLink(int32_t index, TovLink* out) {
  const LinkEntry* e = EntryAt(entries_, index);
  if (out == nullptr || e == nullptr) return 0;
  *out = e->link;
  return 1;
}

// The text belongs to the list and goes with it. A link without the external flag gives null, not
// an empty string.
const tovchar_t* CpdfLinkList::GetUri(int32_t index) {
  const LinkEntry* e = EntryAt(entries_, index);
  if (e == nullptr) return nullptr;
  return (e->link.target.flags & TOV_TARGET_EXTERNAL) != 0 ? e->uri.c_str() : nullptr;
}
