// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfSearchHits: the hits of a needle on one page (ITovSearchHits): the
// engine's quads in reading order and where each hit starts among them.
#ifndef TOVPDF_READER_CPDF_SEARCH_HITS_H
#define TOVPDF_READER_CPDF_SEARCH_HITS_H

#include <vector>

#include "object/base_object.h"
#include "reader/reader_class_names.h"
#include "tovpdf/tovpdf_reader.h"

class CpdfSearchHits : public cmmBaseObject<CpdfSearchHits, ITovSearchHits, &glszBNCpdfSearchHits> {
 public:
  // quads in order; firsts[h] is the index of hit h's first quad (ascending,
  // firsts[0] == 0 when there are quads).
  CpdfSearchHits(int32_t pageIndex, std::vector<TovQuad> quads, std::vector<int32_t> firsts) noexcept
      : pageIndex_(pageIndex), quads_(std::move(quads)), firsts_(std::move(firsts)) {}

  int32_t GetPageIndex() override;
  int32_t GetHitCount() override;
  int32_t GetQuadCount(int32_t hit) override;
  int32_t GetQuad(int32_t hit, int32_t quad, TovQuad* out) override;

 private:
  int32_t pageIndex_;
  std::vector<TovQuad> quads_;
  std::vector<int32_t> firsts_;
};

#endif
