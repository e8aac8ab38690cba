// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tests/support/poppler.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/files.h"

namespace tovtest {

// Clips the half-open rectangle to the image, because at() checks no bounds. An empty image
// therefore counts 0. The tolerance applies to each channel alone: with 60, a red of 195 still
// matches 255.
int RgbImage::Count(int x0, int y0, int x1, int y1, int r, int g, int b, int tolerance) const {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
      const uint8_t* p = at(x, y);
      if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance &&
          std::abs(p[2] - b) <= tolerance)
        ++n;
    }
  return n;
}

RgbImage ReadPpm(const std::string& path) {
  RgbImage image;
  std::ifstream in(path, std::ios::binary);
  if (!in) return image;
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  // Exactly one whitespace byte separates maxval from the pixels. Skipping more could swallow
  // pixel bytes that look like whitespace; skipping none would shift all channels by one.
  in.get();
  if (magic != "P6" || w <= 0 || h <= 0 || maxval != 255) return image;
  image.rgb.resize(static_cast<size_t>(w) * h * 3);
  in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
  // A truncated file gives an empty image rather than partly filled rows.
  if (!in) return RgbImage();
  image.width = w;
  image.height = h;
  return image;
}

RgbImage RenderWithPoppler(const std::string& pdfPath, int page, int dpi) {
  RgbImage image;
  TempDir dir;
  const std::string stem = dir.File("page");
  // pdftoppm counts pages from 1, so page 0 becomes -f 1 -l 1. With -singlefile it adds no page
  // number to the name, which is why the output is found at stem + ".ppm".
  const std::string cmd = "pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page + 1) +
                          " -l " + std::to_string(page + 1) + " -singlefile '" + pdfPath + "' '" +
                          stem + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return image;
  // The image is read before dir, a local, is destroyed.
  return ReadPpm(stem + ".ppm");
}

}  // namespace tovtest
