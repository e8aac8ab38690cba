// SPDX-License-Identifier: AGPL-3.0-or-later
// A black-and-white picture as JBIG2 codes it: one byte per pixel, 1 for
// black (a set pixel), 0 for white, rows top to bottom.
#ifndef TOVPDF_TESTS_SUPPORT_JBIG2_BITMAP_H
#define TOVPDF_TESTS_SUPPORT_JBIG2_BITMAP_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tovtest {

struct MonoBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height bytes, 0 or 1

  MonoBitmap() = default;
  MonoBitmap(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}

  // The pixel at (x, y); 0 (white) outside the picture, as JBIG2's
  // templates read the pixels beyond a region's edges.
  int Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return pixels[static_cast<size_t>(y) * width + x];
  }
  // Sets (x, y) black or white; does nothing outside the picture.
  void Set(int x, int y, int value) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    pixels[static_cast<size_t>(y) * width + x] = value ? 1 : 0;
  }
  // ORs `glyph` into the picture with its top-left corner at (x, y).
  void Or(const MonoBitmap& glyph, int x, int y) {
    for (int gy = 0; gy < glyph.height; ++gy)
      for (int gx = 0; gx < glyph.width; ++gx)
        if (glyph.Get(gx, gy)) Set(x + gx, y + gy, 1);
  }
  int CountBlack() const {
    int n = 0;
    for (uint8_t p : pixels) n += p;
    return n;
  }
  bool operator==(const MonoBitmap& o) const {
    return width == o.width && height == o.height && pixels == o.pixels;
  }
  bool operator!=(const MonoBitmap& o) const { return !(*this == o); }
};

}  // namespace tovtest

#endif
