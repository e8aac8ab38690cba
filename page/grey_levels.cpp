// SPDX-License-Identifier: AGPL-3.0-or-later
#include "page/grey_levels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace tov::page {

namespace {

// The 8 x 8 Bayer matrix: every threshold 0..63 once, neighbours far apart.
constexpr uint8_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

// The nearest of the 16 levels (0..15) to an 8-bit grey.
inline int NearestLevel(int v) noexcept { return (v + 8) / 17; }

// The grey after the contrast curve, for every 8-bit grey.
void MakeCurve(float gamma, uint8_t curve[256]) noexcept {
  for (int v = 0; v < 256; ++v) {
    if (gamma == 1.0f) {
      curve[v] = static_cast<uint8_t>(v);
    } else {
      const double out = 255.0 * std::pow(v / 255.0, static_cast<double>(gamma));
      curve[v] = static_cast<uint8_t>(std::lround(std::min(255.0, std::max(0.0, out))));
    }
  }
}

// Writes the pixels of one output row, as levels or as 8-bit greys.
class RowSink {
 public:
  RowSink(uint8_t* row, int width, const GreyLook& look) noexcept
      : row_(row), width_(width), four_(look.bitsPerPixel == 4), invert_(look.invert) {
    if (four_) std::memset(row, 0, static_cast<size_t>((width + 1) / 2));
  }
  // A pixel on one of the 16 levels.
  void Level(int x, int level) noexcept {
    if (invert_) level = 15 - level;
    if (four_)
      row_[x >> 1] |= static_cast<uint8_t>((x & 1) != 0 ? level : level << 4);
    else
      row_[x] = static_cast<uint8_t>(level * 17);
  }
  // A pixel kept at its 8-bit grey (8-bit output without dithering).
  void Grey(int x, int v) noexcept {
    if (four_) {
      Level(x, NearestLevel(v));
      return;
    }
    row_[x] = static_cast<uint8_t>(invert_ ? 255 - v : v);
  }
  int Width() const noexcept { return width_; }

 private:
  uint8_t* row_;
  int width_;
  bool four_;
  bool invert_;
};

// Whether each pixel of row y is sharp: the span of its 3 x 3 neighbourhood
// (clamped at the drawing's edges) is at least kSharpContrast. Written to
// sharp[0 .. width - 1] as 0 or 1.
void SharpRow(const uint8_t* src, int stride, int width, int height, int y, uint8_t* sharp) noexcept {
  const uint8_t* up = src + static_cast<size_t>(std::max(0, y - 1)) * stride;
  const uint8_t* mid = src + static_cast<size_t>(y) * stride;
  const uint8_t* down = src + static_cast<size_t>(std::min(height - 1, y + 1)) * stride;
  auto colMax = [&](int x) { return std::max(up[x], std::max(mid[x], down[x])); };
  auto colMin = [&](int x) { return std::min(up[x], std::min(mid[x], down[x])); };
  int prevMax = colMax(0), prevMin = colMin(0);
  int curMax = prevMax, curMin = prevMin;
  for (int x = 0; x < width; ++x) {
    const int next = std::min(width - 1, x + 1);
    const int nextMax = colMax(next), nextMin = colMin(next);
    const int hi = std::max(prevMax, std::max(curMax, nextMax));
    const int lo = std::min(prevMin, std::min(curMin, nextMin));
    sharp[x] = hi - lo >= kSharpContrast ? 1 : 0;
    prevMax = curMax;
    prevMin = curMin;
    curMax = nextMax;
    curMin = nextMin;
  }
}

void PlainRows(const uint8_t* src, int srcStride, int width, const GreyLook& look, const uint8_t* curve,
               uint8_t* dst, int dstStride, int first, int last) noexcept {
  for (int y = first; y < last; ++y) {
    const uint8_t* in = src + static_cast<size_t>(y) * srcStride;
    RowSink out(dst + static_cast<size_t>(y) * dstStride, width, look);
    for (int x = 0; x < width; ++x) out.Grey(x, curve[in[x]]);
  }
}

void OrderedRows(const uint8_t* src, int srcStride, int width, int height, const GreyLook& look,
                 const uint8_t* curve, uint8_t* sharp, uint8_t* dst, int dstStride, int first,
                 int last) noexcept {
  // Threshold t of cell (x, y): the level below v * 15 / 255 rises by one
  // where the fraction exceeds (2 * bayer + 1) / 128, so that a flat area's
  // mean stays v.
  int threshold[8][8];
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 8; ++i) threshold[j][i] = (2 * kBayer[j][i] + 1) * 255 / 128;
  for (int y = first; y < last; ++y) {
    const uint8_t* in = src + static_cast<size_t>(y) * srcStride;
    RowSink out(dst + static_cast<size_t>(y) * dstStride, width, look);
    SharpRow(src, srcStride, width, height, y, sharp);
    const int* t = threshold[y & 7];
    for (int x = 0; x < width; ++x) {
      const int v = curve[in[x]];
      if (sharp[x] != 0)
        out.Level(x, NearestLevel(v));
      else
        out.Level(x, (v * 15 + t[x & 7]) / 255);
    }
  }
}

void DiffusionRows(const uint8_t* src, int srcStride, int width, int height, const GreyLook& look,
                   const uint8_t* curve, uint8_t* sharp, int* here, int* below, uint8_t* dst,
                   int dstStride) noexcept {
  // here[x + 1] is the error (in 16ths of a grey step) that row y carries
  // to pixel x; below[] collects what it passes on to row y + 1.
  std::memset(here, 0, sizeof(int) * static_cast<size_t>(width + 2));
  for (int y = 0; y < height; ++y) {
    std::memset(below, 0, sizeof(int) * static_cast<size_t>(width + 2));
    const uint8_t* in = src + static_cast<size_t>(y) * srcStride;
    RowSink out(dst + static_cast<size_t>(y) * dstStride, width, look);
    SharpRow(src, srcStride, width, height, y, sharp);
    for (int x = 0; x < width; ++x) {
      const int v = curve[in[x]];
      if (sharp[x] != 0 || v % 17 == 0) {
        out.Level(x, NearestLevel(v));
        continue;
      }
      const int want = std::min(255 * 16, std::max(0, v * 16 + here[x + 1]));
      const int level = NearestLevel((want + 8) / 16);
      out.Level(x, level);
      const int err = want - level * 17 * 16;
      here[x + 2] += err * 7 / 16;
      below[x] += err * 3 / 16;
      below[x + 1] += err * 5 / 16;
      below[x + 2] += err / 16;
    }
    std::swap(here, below);
  }
}

}  // namespace

bool IsPlainGrey(const GreyLook& look) noexcept {
  return look.bitsPerPixel == 8 && look.gamma == 1.0f && look.dither == GreyDither::kNone && !look.invert;
}

int GreyStride(int width, int bitsPerPixel) noexcept {
  return bitsPerPixel == 4 ? (width + 1) / 2 : width;
}

void MakeGreyRows(const uint8_t* src, int srcStride, int width, int height, const GreyLook& look,
                  uint8_t* dst, int dstStride, int first, int last) noexcept {
  first = std::max(0, first);
  last = std::min(height, last);
  if (width <= 0 || first >= last) return;
  uint8_t curve[256];
  MakeCurve(look.gamma, curve);
  if (look.dither == GreyDither::kNone) {
    PlainRows(src, srcStride, width, look, curve, dst, dstStride, first, last);
    return;
  }
  // Scratch rows; without the memory the page is rounded instead of dithered.
  std::unique_ptr<uint8_t[]> sharp(new (std::nothrow) uint8_t[static_cast<size_t>(width)]);
  if (sharp == nullptr) {
    GreyLook rounded = look;
    rounded.dither = GreyDither::kNone;
    PlainRows(src, srcStride, width, rounded, curve, dst, dstStride, first, last);
    // Dithered 8-bit output holds levels only: round those too.
    if (look.bitsPerPixel == 8)
      for (int y = first; y < last; ++y)
        for (int x = 0; x < width; ++x) {
          uint8_t& b = dst[static_cast<size_t>(y) * dstStride + x];
          b = static_cast<uint8_t>(NearestLevel(b) * 17);
        }
    return;
  }
  if (look.dither == GreyDither::kDiffusion) {
    std::unique_ptr<int[]> errors(new (std::nothrow) int[2 * static_cast<size_t>(width + 2)]);
    if (errors != nullptr) {
      DiffusionRows(src, srcStride, width, height, look, curve, sharp.get(), errors.get(),
                    errors.get() + width + 2, dst, dstStride);
      return;
    }
    // Without the error rows: ordered dithering over every row.
    first = 0;
    last = height;
  }
  OrderedRows(src, srcStride, width, height, look, curve, sharp.get(), dst, dstStride, first, last);
}

}  // namespace tov::page
