// SPDX-License-Identifier: AGPL-3.0-or-later
// Generic-region coding of a bitmap on top of the MQ encoder, for the JBIG2
// test fixtures.
#ifndef TOVPDF_TESTS_SUPPORT_JBIG2_GENERIC_REGION_CODER_H
#define TOVPDF_TESTS_SUPPORT_JBIG2_GENERIC_REGION_CODER_H

#include <cstdint>
#include <vector>

#include "tests/support/jbig2_bitmap.h"
#include "tests/support/jbig2_mq_encoder.h"

namespace tovtest {

// Generic-region coding with template 0 (T.88 6.2.5.3, Figure 3), MMR and
// typical prediction off. The contexts live as long as the coder: a symbol
// dictionary codes all its symbols with one coder, as its decoder reads
// them with one set of contexts.
class GenericRegionCoder {
 public:
  struct Point {
    int8_t x;
    int8_t y;
  };
  // The adaptive pixels A1 to A4 of template 0 at their nominal places
  // (T.88 6.2.5.4, Figure 7).
  static constexpr Point kNominalAt[4] = {{3, -1}, {-3, -1}, {2, -2}, {-2, -2}};

  // Params: at - the adaptive pixels A1..A4 (each above the current row,
  //   or on it and to its left), as the segment's header gives them.
  explicit GenericRegionCoder(const Point (&at)[4] = kNominalAt);

  // Purpose: codes every pixel of the bitmap, rows top to bottom.
  void Encode(MqEncoder& mq, const MonoBitmap& bitmap);

  const Point* at() const { return at_; }

 private:
  Point at_[4];
  std::vector<MqEncoder::Context> contexts_;  // 2^16: template 0's context bits
};

}  // namespace tovtest

#endif
