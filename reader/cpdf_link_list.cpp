#include "reader/cpdf_link_list.h"

int32_t CpdfLinkList::GetCount() { return static_cast<int32_t>(entries_.size()); }

int32_t CpdfLinkList::GetLink(int32_t index, TovLink* out) {
  if (out == nullptr || !InRange(index)) return 0;
  *out = entries_[static_cast<size_t>(index)].link;
  return 1;
}

const tovchar_t* CpdfLinkList::GetUri(int32_t index) {
  if (!InRange(index)) return nullptr;
  const tov::reader::LinkEntry& e = entries_[static_cast<size_t>(index)];
  return (e.link.target.flags & TOV_TARGET_EXTERNAL) != 0 ? e.uri.c_str() : nullptr;
}
