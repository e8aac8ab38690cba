// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tests/support/jbig2_generic_region_coder.h"

namespace tovtest {

constexpr GenericRegionCoder::Point GenericRegionCoder::kNominalAt[4];

GenericRegionCoder::GenericRegionCoder(const Point (&at)[4]) : contexts_(static_cast<size_t>(1) << 16) {
  for (int i = 0; i < 4; ++i) at_[i] = at[i];
}

void GenericRegionCoder::Encode(MqEncoder& mq, const MonoBitmap& bitmap) {
  const MonoBitmap& b = bitmap;
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      // Template 0's sixteen pixels (T.88 Figure 3): four to the left on
      // this row, five on the row above and three two rows above, with
      // the four adaptive pixels. Pixels outside the bitmap are 0.
      uint32_t cx = 0;
      cx |= static_cast<uint32_t>(b.Get(x - 1, y)) << 0;
      cx |= static_cast<uint32_t>(b.Get(x - 2, y)) << 1;
      cx |= static_cast<uint32_t>(b.Get(x - 3, y)) << 2;
      cx |= static_cast<uint32_t>(b.Get(x - 4, y)) << 3;
      cx |= static_cast<uint32_t>(b.Get(x + at_[0].x, y + at_[0].y)) << 4;
      cx |= static_cast<uint32_t>(b.Get(x + 2, y - 1)) << 5;
      cx |= static_cast<uint32_t>(b.Get(x + 1, y - 1)) << 6;
      cx |= static_cast<uint32_t>(b.Get(x, y - 1)) << 7;
      cx |= static_cast<uint32_t>(b.Get(x - 1, y - 1)) << 8;
      cx |= static_cast<uint32_t>(b.Get(x - 2, y - 1)) << 9;
      cx |= static_cast<uint32_t>(b.Get(x + at_[1].x, y + at_[1].y)) << 10;
      cx |= static_cast<uint32_t>(b.Get(x + at_[2].x, y + at_[2].y)) << 11;
      cx |= static_cast<uint32_t>(b.Get(x + 1, y - 2)) << 12;
      cx |= static_cast<uint32_t>(b.Get(x, y - 2)) << 13;
      cx |= static_cast<uint32_t>(b.Get(x - 1, y - 2)) << 14;
      cx |= static_cast<uint32_t>(b.Get(x + at_[3].x, y + at_[3].y)) << 15;
      mq.Encode(contexts_[cx], b.Get(x, y));
    }
  }
}

}  // namespace tovtest
