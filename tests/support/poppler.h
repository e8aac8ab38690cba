// SPDX-License-Identifier: AGPL-3.0-or-later
// Poppler (pdftoppm) as an independent reader: renders a page to pixels.
#ifndef TOVPDF_TESTS_SUPPORT_POPPLER_H
#define TOVPDF_TESTS_SUPPORT_POPPLER_H

#include <cstdint>
#include <string>
#include <vector>

namespace tovtest {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes per pixel, rows top to bottom
  bool ok() const { return width > 0 && height > 0; }
  const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
  // Pixels in [x0, x1) x [y0, y1) whose colour is within `tolerance` of (r, g, b).
  int Count(int x0, int y0, int x1, int y1, int r, int g, int b, int tolerance = 60) const;
};

// A binary 8-bit PPM file (P6) read back, as MuPDF's and Poppler's tools
// write it; an empty image when the file is not one.
RgbImage ReadPpm(const std::string& path);

// Renders page `page` (0-based) of the PDF at `dpi` with pdftoppm; an empty
// image when pdftoppm fails.
RgbImage RenderWithPoppler(const std::string& pdfPath, int page, int dpi = 72);

}  // namespace tovtest

#endif
