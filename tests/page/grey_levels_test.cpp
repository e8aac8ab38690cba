// SPDX-License-Identifier: AGPL-3.0-or-later
// Ordered dithering of grey rows, against the rule written out pixel by
// pixel: a pixel whose 3 x 3 neighbourhood spans 96 greys or more is
// rounded to the nearest of the 16 levels, a grey on a level keeps it, any
// other is dithered with the 8 x 8 Bayer threshold of its place. Widths
// around the steps of sixteen pixels that the rows are worked in, and row
// ranges made in parts, give the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "page/grey_levels.h"

namespace {

constexpr int kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

struct Drawing {
  int width, height;
  std::vector<uint8_t> grey;
  int At(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return grey[static_cast<size_t>(y) * width + x];
  }
};

// The level of pixel (x, y) as the rule says.
int ReferenceLevel(const Drawing& d, int x, int y, float gamma) {
  int hi = 0, lo = 255;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      hi = std::max(hi, d.At(x + dx, y + dy));
      lo = std::min(lo, d.At(x + dx, y + dy));
    }
  int v = d.At(x, y);
  if (gamma != 1.0f) v = static_cast<int>(std::lround(255.0 * std::pow(v / 255.0, static_cast<double>(gamma))));
  if (v % 17 == 0 || hi - lo >= tov::page::kSharpContrast) return (v + 8) / 17;
  const int threshold = (2 * kBayer[y & 7][x & 7] + 1) * 255 / 128;
  return (v * 15 + threshold) / 255;
}

// Drawings of width x 11: noise (pictures), black strokes with soft edges
// on white (text), and a grey ramp beside white paper.
std::vector<Drawing> Drawings(int width) {
  const int h = 11;
  std::vector<Drawing> out(3, Drawing{width, h, std::vector<uint8_t>(static_cast<size_t>(width) * h)});
  uint32_t seed = 12345u + static_cast<uint32_t>(width);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * width + x;
      seed = seed * 1664525u + 1013904223u;
      out[0].grey[i] = static_cast<uint8_t>(seed >> 24);
      const int stroke = (x % 7 < 2 && y > 2 && y < 9) ? 0 : (x % 7 == 2 ? 140 : 255);
      out[1].grey[i] = static_cast<uint8_t>(y == 5 && x % 3 == 0 ? 200 : stroke);
      out[2].grey[i] = static_cast<uint8_t>(x < width / 2 ? 255 : (x * 9 + y * 5) % 256);
    }
  return out;
}

TEST(GreyLevels, OrderedDitheringFollowsTheRuleAtEveryWidth) {
  const int widths[] = {1, 2, 3, 15, 16, 17, 18, 31, 32, 33, 34, 47, 48, 49, 63, 64, 65, 66, 100, 129, 130};
  for (int bits : {4, 8})
    for (float gamma : {1.0f, 0.7f})
      for (bool invert : {false, true})
        for (int width : widths)
          for (const Drawing& d : Drawings(width)) {
            SCOPED_TRACE(std::to_string(bits) + " bits, gamma " + std::to_string(gamma) + (invert ? ", night" : "") +
                         ", width " + std::to_string(width));
            tov::page::GreyLook look;
            look.bitsPerPixel = bits;
            look.gamma = gamma;
            look.dither = tov::page::GreyDither::kOrdered;
            look.invert = invert;
            const int stride = tov::page::GreyStride(width, bits);
            std::vector<uint8_t> got(static_cast<size_t>(stride) * d.height, 0xAA);
            // In two parts, as two bands' threads make them.
            tov::page::MakeGreyRows(d.grey.data(), width, width, d.height, look, got.data(), stride, 0, 4);
            tov::page::MakeGreyRows(d.grey.data(), width, width, d.height, look, got.data(), stride, 4, d.height);
            for (int y = 0; y < d.height; ++y)
              for (int x = 0; x < width; ++x) {
                int level = ReferenceLevel(d, x, y, gamma);
                if (invert) level = 15 - level;
                const uint8_t* row = got.data() + static_cast<size_t>(y) * stride;
                const int shown = bits == 8 ? row[x] : (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15);
                ASSERT_EQ(shown, bits == 8 ? level * 17 : level) << "pixel " << x << ", " << y;
              }
            if (bits == 4 && width % 2 != 0) {
              for (int y = 0; y < d.height; ++y) ASSERT_EQ(got[static_cast<size_t>(y) * stride + width / 2] & 15, 0);
            }
          }
}

TEST(GreyLevels, ErrorDiffusionInPartsIsTheDiffusionOfTheWholePage) {
  // Lines of grey "text" (noise) with white rows between them, and a
  // picture without a white row; diffused in the parts that DiffusionParts
  // finds, as the render threads make them, against one call.
  const int width = 77, height = 200;
  for (bool lines : {true, false}) {
    SCOPED_TRACE(lines ? "lines" : "picture");
    std::vector<uint8_t> grey(static_cast<size_t>(width) * height, 255);
    uint32_t seed = 99;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        seed = seed * 1664525u + 1013904223u;
        if (!lines || (y % 23) < 15) grey[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(seed >> 24);
      }
    int starts[9];
    const int parts = tov::page::DiffusionParts(grey.data(), width, width, height, 8, starts);
    ASSERT_GE(parts, 1);
    ASSERT_LE(parts, 8);
    EXPECT_EQ(starts[0], 0);
    EXPECT_EQ(starts[parts], height);
    if (lines) {
      EXPECT_GT(parts, 4);
    } else {
      EXPECT_EQ(parts, 1);
    }
    for (int i = 1; i < parts; ++i) {
      ASSERT_GT(starts[i], starts[i - 1]);
      // Each part starts on the last of three white rows.
      for (int y = starts[i] - 2; y <= starts[i]; ++y)
        for (int x = 0; x < width; ++x) ASSERT_EQ(grey[static_cast<size_t>(y) * width + x], 255) << "row " << y;
    }
    for (int bits : {4, 8}) {
      tov::page::GreyLook look;
      look.bitsPerPixel = bits;
      look.dither = tov::page::GreyDither::kDiffusion;
      const int stride = tov::page::GreyStride(width, bits);
      std::vector<uint8_t> whole(static_cast<size_t>(stride) * height), inParts(whole.size(), 0xAA);
      tov::page::MakeGreyRows(grey.data(), width, width, height, look, whole.data(), stride, 0, height);
      for (int i = parts - 1; i >= 0; --i)  // any order
        tov::page::MakeGreyRows(grey.data(), width, width, height, look, inParts.data(), stride, starts[i],
                                starts[i + 1]);
      EXPECT_EQ(inParts, whole) << bits << " bits";
    }
  }
}

}  // namespace
