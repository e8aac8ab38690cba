// SPDX-License-Identifier: AGPL-3.0-or-later
// Turning a page drawn in 8-bit grey into what an e-paper panel shows: the
// contrast curve, rounding or dithering to the panel's 16 levels, night
// inversion and packing two pixels a byte.
//
// Plain code over byte rows (no engine). Written here rather than taken from
// a library: the engine's own dithering (fz_pixmap halftones) gives 1-bit
// output only, and the choice of where to dither (smooth areas, not the
// edges of text) is this module's.
//
// Where the dithering works. A pixel is "sharp" when the grey of its 3 x 3
// neighbourhood spans at least kSharpContrast levels (the edges of letters
// and lines, black against white) and "settled" when its grey lies on one
// of the 16 levels already (white paper, black ink). Sharp pixels are
// rounded to the nearest level, settled ones keep their grey, and only the
// rest (pictures, shadings, grey fills) are dithered; error diffusion
// carries no error out of, or into, a sharp or settled pixel.
#ifndef TOVPDF_PAGE_GREY_LEVELS_H
#define TOVPDF_PAGE_GREY_LEVELS_H

#include <cstdint>

namespace tov::page {

enum class GreyDither : uint8_t { kNone = 0, kOrdered = 1, kDiffusion = 2 };

// The grey span of a 3 x 3 neighbourhood from which its centre is sharp.
constexpr int kSharpContrast = 96;

struct GreyLook {
  int bitsPerPixel = 8;  // 8 or 4
  float gamma = 1.0f;    // v -> v^gamma on 0..1; 1 leaves the grey
  GreyDither dither = GreyDither::kNone;
  bool invert = false;
};

// True when look changes nothing of an 8-bit drawing (the drawing is the
// result as it is).
bool IsPlainGrey(const GreyLook& look) noexcept;

// Bytes of one output row of width pixels.
int GreyStride(int width, int bitsPerPixel) noexcept;

// Makes rows first .. last - 1 of the output (dst, dstStride bytes a row)
// from the 8-bit drawing src (width x height, srcStride bytes a row) as
// look asks. Rows depend only on src, so disjoint row ranges may be made at
// once on several threads; with error diffusion, which carries errors down
// the page, only the parts that DiffusionParts finds (or 0 .. height in one
// call). dst and src do not overlap. The
// 4-bit form puts the left pixel in the high nibble, and a last odd pixel's
// low nibble is 0.
void MakeGreyRows(const uint8_t* src, int srcStride, int width, int height, const GreyLook& look,
                  uint8_t* dst, int dstStride, int first, int last) noexcept;

// Error diffusion carries no error past a row that is paper white with the
// rows beside it (every pixel settled), so the rows below such a row come
// out the same whether the page is diffused in one call or from there on.
// Parts the rows of the drawing src (as MakeGreyRows's) into at most
// `parts` such runs of rows, near even splits: part i is starts[i] ..
// starts[i + 1] - 1 (starts has room for parts + 1 rows; starts[0] is 0,
// the last is height). Returns the number of parts, at least 1 (fewer
// than asked where no such row lies near a split). Never throws.
int DiffusionParts(const uint8_t* src, int srcStride, int width, int height, int parts, int* starts) noexcept;

}  // namespace tov::page

#endif
