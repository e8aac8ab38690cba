// SPDX-License-Identifier: AGPL-3.0-or-later
// One-page PDFs whose pictures come in every filter and form the engine
// draws: DCT (RGB and CMYK), JPX, CCITT G4, Flate (stretched, odd sizes,
// rotated), with a soft mask, a stencil mask, a colour-key mask, a decode
// array, interpolation, and a stencil image mask filled with a colour.
// Written by code: the samples are patterns that change every row and
// column, so a picture sampled one row off shows.
#ifndef TOVPDF_TESTS_SUPPORT_PICTURE_PAGES_H
#define TOVPDF_TESTS_SUPPORT_PICTURE_PAGES_H

#include <string>
#include <vector>

namespace tovtest {

struct PicturePage {
  std::string name;
  std::string pdf;  // a one-page PDF
  // The page's picture covers the page (a scan): its bands cannot be cut
  // through it.
  bool coversPage = false;
};

// The pages above, in a fixed order.
std::vector<PicturePage> PicturePages();

// The samples of a w x h 8-bit picture with n components, a pattern of
// stripes and steps that differs from row to row and column to column.
std::string PatternSamples(int w, int h, int n);

// A picture's bytes coded as JPEG 2000 (a raw codestream, grey or RGB) or
// as CCITT Group 4 (1 bit a sample, the first sample the top-left one,
// 1 = black). Empty when the coder failed.
std::string JpxCodestream(int w, int h, int n);
std::string CcittG4(int w, int h);

}  // namespace tovtest

#endif
