// SPDX-License-Identifier: AGPL-3.0-or-later
#include "page/grey_levels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Everything a pixel's output takes, per 8-bit grey of the drawing, so that
// the rows are table look-ups.
struct Tables {
  uint8_t curve[256];    // after the contrast curve
  uint8_t plain[256];    // the 8-bit output without dithering (curve, night)
  uint8_t nearest[256];  // the nearest level of the curved grey
  uint8_t settled[256];  // 1 when the curved grey lies on a level
  uint8_t out8[16];      // a level as an 8-bit output (night folded in)
  uint8_t out4[16];      // a level as a nibble (night folded in)
};

void MakeTables(const GreyLook& look, Tables* t) noexcept {
  for (int v = 0; v < 256; ++v) {
    int c = v;
    if (look.gamma != 1.0f) {
      const double out = 255.0 * std::pow(v / 255.0, static_cast<double>(look.gamma));
      c = static_cast<int>(std::lround(std::min(255.0, std::max(0.0, out))));
    }
    t->curve[v] = static_cast<uint8_t>(c);
    t->plain[v] = static_cast<uint8_t>(look.invert ? 255 - c : c);
    t->nearest[v] = static_cast<uint8_t>(NearestLevel(c));
    t->settled[v] = c % 17 == 0 ? 1 : 0;
  }
  for (int level = 0; level < 16; ++level) {
    const int shown = look.invert ? 15 - level : level;
    t->out8[level] = static_cast<uint8_t>(shown * 17);
    t->out4[level] = static_cast<uint8_t>(shown);
  }
}

// Writes a row of levels (0..15) as the output form: at night a level l
// shows as 15 - l, which is l ^ 15 (and 255 - 17 l is 17 l ^ 255), so the
// loops are plain arithmetic that the compiler turns into vector
// instructions.
void EmitLevels(const uint8_t* levels, int width, const GreyLook& look, uint8_t* row) noexcept {
  const uint8_t night = look.invert ? 0xFF : 0x00;
  if (look.bitsPerPixel == 4) {
    const int pairs = width / 2;
    for (int i = 0; i < pairs; ++i)
      row[i] = static_cast<uint8_t>((levels[2 * i] << 4 | levels[2 * i + 1]) ^ night);
    if ((width & 1) != 0) row[pairs] = static_cast<uint8_t>(((levels[width - 1] ^ night) & 15) << 4);
  } else {
    for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>((levels[x] * 17) ^ night);
  }
}

// Scratch rows of one call: the sharp marks, the levels, and the column
// extremes of the 3 x 3 test.
struct Scratch {
  uint8_t* sharp;
  uint8_t* levels;
  uint8_t* colMax;
  uint8_t* colMin;
};

// Row y of a drawing of height rows and the rows above and below it; at the
// drawing's top and bottom edges the row itself stands for the missing one.
struct RowsAround {
  const uint8_t* up;
  const uint8_t* mid;
  const uint8_t* down;
};
inline RowsAround RowsAt(const uint8_t* src, int stride, int height, int y) noexcept {
  return {src + static_cast<size_t>(std::max(0, y - 1)) * stride, src + static_cast<size_t>(y) * stride,
          src + static_cast<size_t>(std::min(height - 1, y + 1)) * stride};
}

// Whether each pixel of row y is sharp: the span of its 3 x 3 neighbourhood
// (clamped at the drawing's edges) is at least kSharpContrast. Written to
// s.sharp[0 .. width - 1] as 0 or 1. Loops of plain byte arithmetic, which
// the compiler turns into vector instructions.
void SharpRow(const uint8_t* src, int stride, int width, int height, int y, const Scratch& s) noexcept {
  const auto [up, mid, down] = RowsAt(src, stride, height, y);
  uint8_t* hi = s.colMax;
  uint8_t* lo = s.colMin;
  for (int x = 0; x < width; ++x) {
    hi[x] = std::max(up[x], std::max(mid[x], down[x]));
    lo[x] = std::min(up[x], std::min(mid[x], down[x]));
  }
  uint8_t* sharp = s.sharp;
  if (width == 1) {
    sharp[0] = hi[0] - lo[0] >= kSharpContrast ? 1 : 0;
    return;
  }
  for (int x = 1; x + 1 < width; ++x) {
    const int h = std::max(hi[x - 1], std::max(hi[x], hi[x + 1]));
    const int l = std::min(lo[x - 1], std::min(lo[x], lo[x + 1]));
    sharp[x] = h - l >= kSharpContrast ? 1 : 0;
  }
  sharp[0] = std::max(hi[0], hi[1]) - std::min(lo[0], lo[1]) >= kSharpContrast ? 1 : 0;
  const int e = width - 1;
  sharp[e] = std::max(hi[e - 1], hi[e]) - std::min(lo[e - 1], lo[e]) >= kSharpContrast ? 1 : 0;
}

// SharpRow for pixels x0 .. x1 - 1 of row y only (0 <= x0 < x1 <= width),
// into s.sharp[x0 .. x1 - 1]; the column extremes it needs (x0 - 1 .. x1,
// clamped) go to s.colMax and s.colMin at the same places.
void SharpRange(const uint8_t* src, int stride, int width, int height, int y, int x0, int x1,
                const Scratch& s) noexcept {
  const auto [up, mid, down] = RowsAt(src, stride, height, y);
  uint8_t* hi = s.colMax;
  uint8_t* lo = s.colMin;
  const int c0 = std::max(0, x0 - 1), c1 = std::min(width, x1 + 1);
  for (int x = c0; x < c1; ++x) {
    hi[x] = std::max(up[x], std::max(mid[x], down[x]));
    lo[x] = std::min(up[x], std::min(mid[x], down[x]));
  }
  uint8_t* sharp = s.sharp;
  // Inside: both neighbours; at the drawing's edges the pixel itself stands
  // for the missing one.
  const int i0 = std::max(x0, 1), i1 = std::min(x1, width - 1);
  for (int x = i0; x < i1; ++x) {
    const int h = std::max(hi[x - 1], std::max(hi[x], hi[x + 1]));
    const int l = std::min(lo[x - 1], std::min(lo[x], lo[x + 1]));
    sharp[x] = h - l >= kSharpContrast ? 1 : 0;
  }
  for (int x : {x0, x1 - 1}) {
    if (x >= i0 && x < i1) continue;
    const int l = std::max(0, x - 1), r = std::min(width - 1, x + 1);
    const int h = std::max(hi[l], std::max(hi[x], hi[r]));
    const int m = std::min(lo[l], std::min(lo[x], lo[r]));
    sharp[x] = h - m >= kSharpContrast ? 1 : 0;
  }
}

// True when pixels x0 .. x1 - 1 of row are all paper white.
inline bool WhiteRun(const uint8_t* row, int x0, int x1) noexcept {
  uint8_t all = 255;
  for (int x = x0; x < x1; ++x) all &= row[x];
  return all == 255;
}

// True when rows y - 1 .. y + 1 (clamped) are all paper white: every pixel
// of row y is then settled white, with no sharp neighbour.
bool WhiteRows(const uint8_t* src, int stride, int width, int height, int y) noexcept {
  const auto [up, mid, down] = RowsAt(src, stride, height, y);
  uint8_t all = 255;
  for (int x = 0; x < width; ++x) all &= static_cast<uint8_t>(up[x] & mid[x] & down[x]);
  return all == 255;
}

// Writes a row of levels that are all `level`.
void EmitFlat(int level, int width, const GreyLook& look, const Tables& t, uint8_t* row) noexcept {
  if (look.bitsPerPixel == 4)
    std::memset(row, t.out4[level] << 4 | t.out4[level], static_cast<size_t>((width + 1) / 2));
  else
    std::memset(row, t.out8[level], static_cast<size_t>(width));
  if (look.bitsPerPixel == 4 && (width & 1) != 0) row[width >> 1] &= 0xF0;
}

// Whether pixel x of row y is sharp (as SharpRow), tested alone.
bool SharpPixel(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int width, int x) noexcept {
  const int l = std::max(0, x - 1), r = std::min(width - 1, x + 1);
  int hi = 0, lo = 255;
  for (const uint8_t* row : {up, mid, down})
    for (int i = l; i <= r; ++i) {
      hi = std::max(hi, static_cast<int>(row[i]));
      lo = std::min(lo, static_cast<int>(row[i]));
    }
  return hi - lo >= kSharpContrast;
}

// Rows of pictures, where most pixels are not settled, test sharpness in
// SharpRow's vector loops; rows of text, with a few such pixels, test them
// one by one (SharpPixel). Both give the same marks; the choice for a row
// follows the row above.
inline bool MostlyUnsettled(int unsettled, int width) noexcept { return unsettled * 8 >= width; }

// Whether row y tests its pixels' sharpness all at once (SharpRow, into
// s.sharp) rather than one by one, after MostlyUnsettled of the row above.
inline bool SharpRowAtOnce(const uint8_t* src, int stride, int width, int height, int y, int unsettledAbove,
                           const Scratch& s) noexcept {
  if (!MostlyUnsettled(unsettledAbove, width)) return false;
  SharpRow(src, stride, width, height, y, s);
  return true;
}

void PlainRows(const uint8_t* src, int srcStride, int width, const GreyLook& look, const Tables& t, uint8_t* dst,
               int dstStride, int first, int last) noexcept {
  for (int y = first; y < last; ++y) {
    const uint8_t* in = src + static_cast<size_t>(y) * srcStride;
    uint8_t* row = dst + static_cast<size_t>(y) * dstStride;
    if (look.bitsPerPixel == 4) {
      int x = 0;
      for (; x + 1 < width; x += 2)
        row[x >> 1] = static_cast<uint8_t>(t.out4[t.nearest[in[x]]] << 4 | t.out4[t.nearest[in[x + 1]]]);
      if (x < width) row[x >> 1] = static_cast<uint8_t>(t.out4[t.nearest[in[x]]] << 4);
    } else {
      for (int x = 0; x < width; ++x) row[x] = t.plain[in[x]];
    }
  }
}

// The pixels of a row that the ordered dithering takes at a time.
constexpr int kRun = 64;

// The ordered level of grey v (after the curve) with threshold thr, sharp
// as SharpRange found: a grey on a level already (settled) keeps it, a
// sharp pixel is rounded to the nearest, the rest is dithered. The
// divisions as 16-bit multiplies and shifts, exact over these ranges:
// (v + 8) / 17 for v + 8 <= 263, and x / 255 for x <= 4079.
inline uint8_t OrderedLevel(uint16_t v, uint16_t thr, bool sharp) noexcept {
  const uint16_t nearest = static_cast<uint16_t>(static_cast<uint16_t>((v + 8) * 241) >> 12);
  const uint16_t sum = static_cast<uint16_t>(v * 15 + thr);
  const uint16_t dithered = static_cast<uint16_t>((sum + 1 + (sum >> 8)) >> 8);
  const bool keep = (static_cast<uint16_t>(nearest * 17) == v) | sharp;
  return static_cast<uint8_t>(keep ? nearest : dithered);
}

// The levels of pixels x0 .. x1 - 1 of row y one by one (a run of paper
// white is white whatever its neighbours). threshold holds the row's
// thresholds for x & (kRun - 1).
void OrderedRange(const uint8_t* src, int srcStride, int width, int height, int y, const uint8_t* in,
                  const uint8_t* threshold, const Scratch& s, int x0, int x1) noexcept {
  const uint8_t* row = src + static_cast<size_t>(y) * srcStride;
  if (WhiteRun(row, x0, x1)) {
    std::memset(s.levels + x0, NearestLevel(255), static_cast<size_t>(x1 - x0));
    return;
  }
  SharpRange(src, srcStride, width, height, y, x0, x1, s);
  for (int x = x0; x < x1; ++x) s.levels[x] = OrderedLevel(in[x], threshold[x & (kRun - 1)], s.sharp[x] != 0);
}

#if defined(__SSE2__)
// OrderedRange for sixteen pixels x .. x + 15 at once, 1 <= x and x + 16 <
// width (the pixels on both sides are inside the row), x a multiple of 8 so
// that thrLo and thrHi (the row's thresholds of x & 7, widened to 16 bits)
// line up. The same levels as OrderedLevel.
inline void OrderedSixteen(const uint8_t* up, const uint8_t* mid, const uint8_t* down, const uint8_t* in, int x,
                           __m128i thrLo, __m128i thrHi, uint8_t* levels) noexcept {
  auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  const __m128i m = load(mid + x);
  const __m128i white = _mm_set1_epi8(static_cast<char>(0xFF));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(m, white)) == 0xFFFF) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(levels + x), _mm_set1_epi8(NearestLevel(255)));
    return;
  }
  // The span of each pixel's 3 x 3 neighbourhood.
  __m128i hi = m, lo = m;
  for (const uint8_t* r : {up, mid, down})
    for (int dx = -1; dx <= 1; ++dx) {
      if (r == mid && dx == 0) continue;
      const __m128i v = load(r + x + dx);
      hi = _mm_max_epu8(hi, v);
      lo = _mm_min_epu8(lo, v);
    }
  const __m128i zero = _mm_setzero_si128();
  const __m128i below = _mm_subs_epu8(_mm_subs_epu8(hi, lo), _mm_set1_epi8(kSharpContrast - 1));
  const __m128i sharp = _mm_andnot_si128(_mm_cmpeq_epi8(below, zero), white);  // 0xFF where sharp
  const __m128i grey = in == mid ? m : load(in + x);
  auto eight = [&](__m128i v, __m128i thr, __m128i sharpWords) {
    const __m128i nearest = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(v, _mm_set1_epi16(8)), _mm_set1_epi16(241)), 12);
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(15)), thr);
    const __m128i dithered =
        _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(sum, _mm_set1_epi16(1)), _mm_srli_epi16(sum, 8)), 8);
    const __m128i settled = _mm_cmpeq_epi16(_mm_mullo_epi16(nearest, _mm_set1_epi16(17)), v);
    const __m128i keep = _mm_or_si128(settled, sharpWords);
    return _mm_or_si128(_mm_and_si128(keep, nearest), _mm_andnot_si128(keep, dithered));
  };
  const __m128i a = eight(_mm_unpacklo_epi8(grey, zero), thrLo, _mm_unpacklo_epi8(sharp, sharp));
  const __m128i b = eight(_mm_unpackhi_epi8(grey, zero), thrHi, _mm_unpackhi_epi8(sharp, sharp));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(levels + x), _mm_packus_epi16(a, b));
}
#endif

void OrderedRows(const uint8_t* src, int srcStride, int width, int height, const GreyLook& look, const Tables& t,
                 const Scratch& s, uint8_t* dst, int dstStride, int first, int last) noexcept {
  // The level of grey v in cell (i, j): the level below v * 15 / 255 rises
  // by one where the fraction exceeds (2 * bayer + 1) / 128, so that a flat
  // area's mean stays v. Each row takes its thresholds from a row of them
  // (the matrix's row repeated across kRun pixels, eight rows made once a
  // call, read at x & (kRun - 1)) and the grey after the curve from a row
  // of its own, so that the loop over the pixels is arithmetic without
  // look-ups.
  const size_t w = static_cast<size_t>(width);
  std::unique_ptr<uint8_t[]> rows(new (std::nothrow) uint8_t[w + 8 * kRun]);
  if (rows == nullptr) {  // rounded instead
    for (int y = first; y < last; ++y) {
      const uint8_t* in = src + static_cast<size_t>(y) * srcStride;
      for (int x = 0; x < width; ++x) s.levels[x] = t.nearest[in[x]];
      EmitLevels(s.levels, width, look, dst + static_cast<size_t>(y) * dstStride);
    }
    return;
  }
  uint8_t* curved = rows.get();
  uint8_t* thresholds = rows.get() + w;
  for (int j = 0; j < 8; ++j)
    for (int x = 0; x < kRun; ++x)
      thresholds[j * kRun + x] = static_cast<uint8_t>((2 * kBayer[j][x & 7] + 1) * 255 / 128);
  const bool curve = look.gamma != 1.0f;
  for (int y = first; y < last; ++y) {
    const uint8_t* row = src + static_cast<size_t>(y) * srcStride;
    // A row of paper white is white whatever the rows beside it.
    if (WhiteRun(row, 0, width)) {
      EmitFlat(t.nearest[255], width, look, t, dst + static_cast<size_t>(y) * dstStride);
      continue;
    }
    const uint8_t* threshold = thresholds + (y & 7) * kRun;
    const uint8_t* in = row;
    if (curve) {
      for (int x = 0; x < width; ++x) curved[x] = t.curve[row[x]];
      in = curved;
    }
    int x = 0;
#if defined(__SSE2__)
    // Sixteen pixels at a time between the first sixteen and the last
    // (which have a pixel missing beside them), one by one at the ends.
    x = std::min(width, 16);
    OrderedRange(src, srcStride, width, height, y, in, threshold, s, 0, x);
    const auto [up, mid, down] = RowsAt(src, srcStride, height, y);
    const __m128i thr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(threshold));
    const __m128i thrLo = _mm_unpacklo_epi8(thr, _mm_setzero_si128());
    const __m128i thrHi = _mm_unpackhi_epi8(thr, _mm_setzero_si128());
    for (; x + 16 < width; x += 16) OrderedSixteen(up, mid, down, in, x, thrLo, thrHi, s.levels);
#endif
    // In runs of kRun pixels, each ending on a multiple of kRun.
    while (x < width) {
      const int end = std::min(width, (x / kRun + 1) * kRun);
      OrderedRange(src, srcStride, width, height, y, in, threshold, s, x, end);
      x = end;
    }
    EmitLevels(s.levels, width, look, dst + static_cast<size_t>(y) * dstStride);
  }
}

void DiffusionRows(const uint8_t* src, int srcStride, int width, int height, const GreyLook& look, const Tables& t,
                   const Scratch& s, int* here, int* below, uint8_t* dst, int dstStride, int first,
                   int last) noexcept {
  // here[x + 1] is the error (in 16ths of a grey step) that row y carries
  // to pixel x; below[] collects what it passes on to row y + 1. Row first
  // starts without error: it is the first row, or one below white rows,
  // which pass no error on.
  std::memset(here, 0, sizeof(int) * static_cast<size_t>(width + 2));
  int unsettledAbove = width;
  for (int y = first; y < last; ++y) {
    std::memset(below, 0, sizeof(int) * static_cast<size_t>(width + 2));
    // Paper white is settled: it takes no error and passes none on.
    if (WhiteRows(src, srcStride, width, height, y)) {
      EmitFlat(t.nearest[255], width, look, t, dst + static_cast<size_t>(y) * dstStride);
      std::swap(here, below);
      continue;
    }
    const bool vector = SharpRowAtOnce(src, srcStride, width, height, y, unsettledAbove, s);
    const auto [up, in, down] = RowsAt(src, srcStride, height, y);
    int unsettled = 0;
    for (int x = 0; x < width; ++x) {
      const int v = t.curve[in[x]];
      if (t.settled[in[x]] != 0) {
        s.levels[x] = t.nearest[in[x]];
        continue;
      }
      ++unsettled;
      if (vector ? s.sharp[x] != 0 : SharpPixel(up, in, down, width, x)) {
        s.levels[x] = t.nearest[in[x]];
        continue;
      }
      const int want = std::min(255 * 16, std::max(0, v * 16 + here[x + 1]));
      const int level = NearestLevel((want + 8) / 16);
      s.levels[x] = static_cast<uint8_t>(level);
      const int err = want - level * 17 * 16;
      here[x + 2] += err * 7 / 16;
      below[x] += err * 3 / 16;
      below[x + 1] += err * 5 / 16;
      below[x + 2] += err / 16;
    }
    unsettledAbove = unsettled;
    EmitLevels(s.levels, width, look, dst + static_cast<size_t>(y) * dstStride);
    std::swap(here, below);
  }
}

}  // namespace

int DiffusionParts(const uint8_t* src, int srcStride, int width, int height, int parts, int* starts) noexcept {
  int n = 0;
  starts[0] = 0;
  if (width > 0 && height > 0) {
    // Whether a row is paper white, ended at its first run that is not (a
    // row of a picture ends at once).
    auto white = [&](int y) {
      const uint8_t* row = src + static_cast<size_t>(y) * srcStride;
      for (int x0 = 0; x0 < width; x0 += kRun)
        if (!WhiteRun(row, x0, std::min(width, x0 + kRun))) return false;
      return true;
    };
    // From each even split down to the next, the first row that is white
    // with the rows beside it (which passes no error on): the next part
    // starts below it.
    int y = 1;
    for (int k = 1; k < std::max(1, parts); ++k) {
      const int next = static_cast<int>(static_cast<int64_t>(height) * (k + 1) / parts);
      y = std::max(y, static_cast<int>(static_cast<int64_t>(height) * k / parts));
      while (y < next && y + 1 < height && !(white(y) && white(y - 1) && white(y + 1))) ++y;
      if (y >= next || y + 1 >= height) continue;
      starts[++n] = y + 1;
      y += 2;
    }
  }
  starts[++n] = std::max(0, height);
  return n;
}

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
  // The tables of the last look on this thread (a drawing's rows come in
  // several calls, and the curve takes 256 powers to make).
  // Copied out once: the loops below read a local, not the thread's slot.
  static thread_local Tables cached;
  static thread_local GreyLook cachedLook = {0, 0.0f, GreyDither::kNone, false};
  if (cachedLook.bitsPerPixel == 0 || cachedLook.gamma != look.gamma || cachedLook.invert != look.invert) {
    MakeTables(look, &cached);
    cachedLook = look;
  }
  const Tables tables = cached;
  if (look.dither == GreyDither::kNone) {
    PlainRows(src, srcStride, width, look, tables, dst, dstStride, first, last);
    return;
  }
  // Scratch rows; without the memory the page is rounded to the levels
  // instead of dithered.
  const size_t w = static_cast<size_t>(width);
  std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[4 * w]);
  if (scratch == nullptr) {
    GreyLook rounded = look;
    rounded.dither = GreyDither::kNone;
    Tables roundedTables = tables;
    for (int v = 0; v < 256; ++v) roundedTables.plain[v] = roundedTables.out8[roundedTables.nearest[v]];
    PlainRows(src, srcStride, width, rounded, roundedTables, dst, dstStride, first, last);
    return;
  }
  const Scratch s = {scratch.get(), scratch.get() + w, scratch.get() + 2 * w, scratch.get() + 3 * w};
  if (look.dither == GreyDither::kDiffusion) {
    std::unique_ptr<int[]> errors(new (std::nothrow) int[2 * (w + 2)]);
    if (errors != nullptr) {
      DiffusionRows(src, srcStride, width, height, look, tables, s, errors.get(), errors.get() + w + 2, dst,
                    dstStride, first, last);
      return;
    }
    // Without the error rows: ordered dithering over the same rows.
  }
  OrderedRows(src, srcStride, width, height, look, tables, s, dst, dstStride, first, last);
}

}  // namespace tov::page
