// SPDX-License-Identifier: AGPL-3.0-or-later
// Reading PNG files back in tests (libpng).
#ifndef TOVPDF_TESTS_SUPPORT_PNG_FILE_H
#define TOVPDF_TESTS_SUPPORT_PNG_FILE_H

#include <cstdint>
#include <string>
#include <vector>

namespace tovtest {

struct PngInfo {
  int width = 0;
  int height = 0;
  int bitDepth = 0;
  int colorType = -1;  // 6: RGBA
  bool ok() const { return width > 0; }
};

// The header of a PNG file (nothing decoded).
PngInfo ReadPngInfo(const std::string& path);

// The file's pixels as 8-bit RGBA, rows top to bottom; empty on failure.
std::vector<uint8_t> ReadPngRgba(const std::string& path, int* width, int* height);

}  // namespace tovtest

#endif
