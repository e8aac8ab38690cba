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
void WriteJpeg(const std::string& path, int w, int h, uint32_t rgb, int quality = 90);

}  // namespace tovtest

#endif
