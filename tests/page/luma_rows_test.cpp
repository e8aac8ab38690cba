// SPDX-License-Identifier: AGPL-3.0-or-later
// The luma of colour pixels: the vector steps and the pixel-by-pixel tail
// give the same bytes, each the rounded BT.601 luma within a level.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "page/luma_rows.h"

namespace {

TEST(LumaRows, EveryPixelIsTheRoundedLumaAndBothFormsAgree) {
  // Every grey, the pure colours at every level, and a spread of mixed ones;
  // 4,099 pixels, so that the last few fall outside the eight-pixel steps.
  std::vector<uint8_t> bgra, bgr;
  auto add = [&](int b, int g, int r) {
    bgra.insert(bgra.end(), {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), 255});
    bgr.insert(bgr.end(), {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)});
  };
  for (int v = 0; v < 256; ++v) {
    add(v, v, v);
    add(v, 0, 0);
    add(0, v, 0);
    add(0, 0, v);
  }
  for (int i = 0; bgr.size() / 3 < 4099; ++i) add((i * 37) & 255, (i * 101 + 7) & 255, (i * 59 + 200) & 255);
  const size_t n = bgr.size() / 3;
  std::vector<uint8_t> a(n), b(n);
  tov::page::LumaOfBgra(bgra.data(), a.data(), n);
  tov::page::LumaOfBgr(bgr.data(), b.data(), n);
  int worst = 0;
  for (size_t i = 0; i < n; ++i) {
    ASSERT_EQ(a[i], b[i]) << "pixel " << i;
    const double luma = 0.299 * bgr[3 * i + 2] + 0.587 * bgr[3 * i + 1] + 0.114 * bgr[3 * i];
    worst = std::max(worst, std::abs(a[i] - static_cast<int>(std::lround(luma))));
    if (bgr[3 * i] == bgr[3 * i + 1] && bgr[3 * i + 1] == bgr[3 * i + 2]) {
      ASSERT_EQ(a[i], bgr[3 * i]) << "grey " << i;
    }
  }
  EXPECT_LE(worst, 1);
}

TEST(LumaRows, ShortRowsStopAtTheirLastPixel) {
  // Every count around the eight-pixel steps, each row followed by guard
  // bytes that neither function may write (nor its result depend on).
  for (size_t n = 0; n <= 40; ++n) {
    SCOPED_TRACE("count " + std::to_string(n));
    std::vector<uint8_t> grey(n + 8, 0xA5), bgr(3 * n + 8, 0x5A);
    for (size_t i = 0; i < n; ++i) grey[i] = static_cast<uint8_t>(i * 53 + 7);
    tov::page::GreyToBgr(grey.data(), bgr.data(), n);
    for (size_t i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(bgr[3 * i + c], grey[i]) << "pixel " << i;
    for (size_t i = 3 * n; i < bgr.size(); ++i) ASSERT_EQ(bgr[i], 0x5A) << "past the row: " << i;
    for (size_t i = 0; i < 3 * n; ++i) bgr[i] = static_cast<uint8_t>(i * 29 + 3);
    std::vector<uint8_t> bgra(4 * n), a(n), b(n + 8, 0xA5);
    for (size_t i = 0; i < n; ++i) {
      for (int c = 0; c < 3; ++c) bgra[4 * i + c] = bgr[3 * i + c];
      bgra[4 * i + 3] = 255;
    }
    tov::page::LumaOfBgra(bgra.data(), a.data(), n);
    tov::page::LumaOfBgr(bgr.data(), b.data(), n);
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(b[i], a[i]) << "pixel " << i;
    for (size_t i = n; i < b.size(); ++i) ASSERT_EQ(b[i], 0xA5) << "past the row: " << i;
  }
}

}  // namespace
