#include "reader/cpdf_outline.h"

int32_t CpdfOutline::GetCount() { return static_cast<int32_t>(entries_.size()); }

int32_t CpdfOutline::GetItem(int32_t index, TovOutlineItem* out) {
  if (out == nullptr || !InRange(index)) return 0;
  *out = entries_[static_cast<size_t>(index)].item;
  return 1;
}

const tovchar_t* CpdfOutline::GetTitle(int32_t index) {
  return InRange(index) ? entries_[static_cast<size_t>(index)].title.c_str() : nullptr;
}

const tovchar_t* CpdfOutline::GetUri(int32_t index) {
  if (!InRange(index)) return nullptr;
  const tov::reader::OutlineEntry& e = entries_[static_cast<size_t>(index)];
  return (e.item.target.flags & TOV_TARGET_EXTERNAL) != 0 ? e.uri.c_str() : nullptr;
}
