// SPDX-License-Identifier: AGPL-3.0-or-later
#include "reader/cpdf_search_hits.h"

// Answers from one flat list of quads that firsts_ cuts into hits: a hit's quads run from its own
// first index up to the next hit's.
int32_t CpdfSearchHits::GetPageIndex() { return pageIndex_; }

int32_t CpdfSearchHits::GetHitCount() { return static_cast<int32_t>(firsts_.size()); }

int32_t CpdfSearchHits::GetQuadCount(int32_t hit) {
  if (hit < 0 || static_cast<size_t>(hit) >= firsts_.size()) return 0;
  const size_t h = static_cast<size_t>(hit);
  // The last hit runs to the end of the list: with firsts_ {0, 2} and 5 quads, hit 0 has 2 and hit
  // 1 has 3.
  const int32_t end = h + 1 < firsts_.size() ? firsts_[h + 1] : static_cast<int32_t>(quads_.size());
  return end - firsts_[h];
}

int32_t CpdfSearchHits::GetQuad(int32_t hit, int32_t quad, TovQuad* out) {
  // A bad hit has a quad count of 0, so this check refuses it too, before firsts_ is indexed.
  if (out == nullptr || quad < 0 || quad >= GetQuadCount(hit)) return 0;
  *out = quads_[static_cast<size_t>(firsts_[static_cast<size_t>(hit)] + quad)];
  return 1;
}
