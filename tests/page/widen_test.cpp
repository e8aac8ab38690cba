// SPDX-License-Identifier: AGPL-3.0-or-later
// Widening three-byte pixels to four in place, for every remainder of the
// four-pixel steps and with distinct bytes, against a plain copy.
#include <gtest/gtest.h>

#include <vector>

#include "page/opaque_pixels.h"

namespace {

TEST(WidenToOpaque, KeepsEveryColourByteAndAddsAlpha255) {
  for (auto widen : {&tov::page::WidenToOpaque, &tov::page::WidenToOpaquePortable,
                     &tov::page::WidenToOpaqueOneByOne})
  for (size_t pixels : {0u, 1u, 2u, 3u, 4u, 5u, 15u, 16u, 17u, 31u, 33u, 1023u, 1029u}) {
    SCOPED_TRACE(pixels);
    std::vector<uint8_t> data(pixels * 4 + 4, 0xAB);  // one guard pixel after
    std::vector<uint8_t> expected(pixels * 4);
    for (size_t i = 0; i < pixels * 3; ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
    for (size_t i = 0; i < pixels; ++i) {
      for (int k = 0; k < 3; ++k) expected[i * 4 + k] = data[i * 3 + k];
      expected[i * 4 + 3] = 255;
    }
    widen(data.data(), pixels);
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + pixels * 4), expected);
    EXPECT_EQ(std::vector<uint8_t>(data.end() - 4, data.end()), std::vector<uint8_t>(4, 0xAB));
  }
}

}  // namespace
