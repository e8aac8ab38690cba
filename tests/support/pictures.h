// SPDX-License-Identifier: AGPL-3.0-or-later
// Small PNG and JPEG pictures for tests, written by code (libpng, libjpeg).
#ifndef TOVPDF_TESTS_SUPPORT_PICTURES_H
#define TOVPDF_TESTS_SUPPORT_PICTURES_H

#include <cstdint>
#include <string>

namespace tovtest {

// A w x h picture of one colour (0xRRGGBB), as the bytes of a PNG (8-bit RGB)
// or a baseline JPEG (RGB, given quality).
std::string PngBytes(int w, int h, uint32_t rgb);
std::string JpegBytes(int w, int h, uint32_t rgb, int quality = 90);

void WritePng(const std::string& path, int w, int h, uint32_t rgb);

// A PNG of any kind, in four quadrants (top left, top right, bottom left,
// bottom right) of the colours 0xRRGGBB. Grey kinds take the red channel,
// scaled to the bit depth; with alpha every pixel is half transparent; the
// palette kind has the four colours as its palette; with colourKey the
// bottom-right colour is marked transparent (tRNS).
struct PngSpec {
  int w = 8, h = 8;
  int colorType = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
  int bitDepth = 8;
  bool interlaced = false;
  bool colourKey = false;
  uint32_t quadrants[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
};
std::string PngBytes(const PngSpec& spec);
void WriteJpeg(const std::string& path, int w, int h, uint32_t rgb, int quality = 90);

// A JPEG in four quadrants (top left, top right, bottom left, bottom right,
// as stored). RGB: the colours are 0xRRGGBB. CMYK: they are 0xCCMMYYKK,
// written as Photoshop writes them, inverted, with the Adobe APP14 marker
// that says so. exifOrientation 1 to 8 adds an APP1 Exif segment with that
// orientation (0: none).
struct JpegSpec {
  int w = 48, h = 32;
  bool cmyk = false;
  bool progressive = false;
  int exifOrientation = 0;
  int quality = 95;
  uint32_t quadrants[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
};
std::string JpegBytes(const JpegSpec& spec);

}  // namespace tovtest

#endif
