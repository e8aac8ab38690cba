// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tests/support/png_file.h"

#include <png.h>

#include <cstring>

#include "tests/support/files.h"

namespace tovtest {

// Gets the fields straight from the fixed offsets of the IHDR chunk, without libpng. A file that
// can't be read, or is no PNG, gives the default PngInfo, whose width of 0 makes ok() false.
PngInfo ReadPngInfo(const std::string& path) {
  PngInfo info;
  std::string bytes;
  try {
    bytes = ReadFile(path);
  } catch (...) {
    return info;
  }
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // 33 bytes are the 8-byte signature plus a whole IHDR chunk: 4 length, 4 type, 13 data and 4
  // CRC. The check keeps the reads up to offset 25 in bounds.
  if (bytes.size() < 33 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
      bytes.compare(12, 4, "IHDR") != 0)
    return info;
  // PNG integers are big-endian. The uint8_t casts stop a byte such as 0x89 from being
  // sign-extended where char is signed.
  auto u32 = [&](size_t at) {
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
  };
  info.width = static_cast<int>(u32(16));
  info.height = static_cast<int>(u32(20));
  info.bitDepth = uint8_t(bytes[24]);
  info.colorType = uint8_t(bytes[25]);
  return info;
}

// Uses libpng's simplified API, which converts any PNG kind to RGBA. On failure *width and *height
// are left unset, so check for an empty result first.
std::vector<uint8_t> ReadPngRgba(const std::string& path, int* width, int* height) {
  std::vector<uint8_t> pixels;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return pixels;
  image.format = PNG_FORMAT_RGBA;
  pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  return pixels;
}

}  // namespace tovtest
