// SPDX-License-Identifier: AGPL-3.0-or-later
#include "create/picture_resolution.h"

#include <cmath>
#include <cstring>

#include "create/byte_order.h"

namespace tov::create {

// Written here rather than taken from libpng and libjpeg: those decode the
// whole picture (or need a decoder set up around a file) to reach a header
// field of a few bytes, and a JPEG's Exif directory is not theirs to read.

namespace {

// As Python's round() to a whole number (halves to even), which img2pdf uses.
double RoundHalfEven(double v) { return std::nearbyint(v); }

// pHYs of a PNG: false when there is none in metres.
bool PngResolution(const unsigned char* b, size_t size, PictureResolution* out) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 8 || std::memcmp(b, kSignature, 8) != 0) return false;
  size_t at = 8;
  while (at + 8 <= size) {
    const uint32_t length = Be32(b + at);
    const unsigned char* type = b + at + 4;
    if (length > size - at - 8) return false;
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) return false;
    if (std::memcmp(type, "pHYs", 4) == 0) {
      if (length < 9) return false;
      const unsigned char* d = b + at + 8;
      if (d[8] != 1) return false;  // 0: an aspect ratio only
      out->x = RoundHalfEven(Be32(d) * 0.0254);
      out->y = RoundHalfEven(Be32(d + 4) * 0.0254);
      return true;
    }
    at += 12 + static_cast<size_t>(length);
  }
  return false;
}

// One Exif directory entry's value as a number: SHORT, LONG or RATIONAL.
bool ExifNumber(const unsigned char* tiff, size_t size, const unsigned char* entry, bool little, double* out) {
  auto u16 = [little](const unsigned char* p) {
    return little ? static_cast<uint16_t>(p[0] | (p[1] << 8)) : Be16(p);
  };
  auto u32 = [little](const unsigned char* p) {
    return little ? (uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24))
                  : Be32(p);
  };
  const uint16_t type = u16(entry + 2);
  if (type == 3) {
    *out = u16(entry + 8);
    return true;
  }
  if (type == 4) {
    *out = u32(entry + 8);
    return true;
  }
  if (type == 5) {
    const uint32_t offset = u32(entry + 8);
    if (offset > size || size - offset < 8) return false;
    const uint32_t den = u32(tiff + offset + 4);
    if (den == 0) return false;
    *out = static_cast<double>(u32(tiff + offset)) / den;
    return true;
  }
  return false;
}

// XResolution and ResolutionUnit of the Exif segment's first directory.
// False when the segment holds no usable pair.
bool ExifResolution(const unsigned char* tiff, size_t size, double* dpi) {
  if (size < 8) return false;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return false;
  auto u16 = [little](const unsigned char* p) {
    return little ? static_cast<uint16_t>(p[0] | (p[1] << 8)) : Be16(p);
  };
  const uint32_t ifd = little ? (uint32_t{tiff[4]} | (uint32_t{tiff[5]} << 8) | (uint32_t{tiff[6]} << 16) |
                                 (uint32_t{tiff[7]} << 24))
                              : Be32(tiff + 4);
  if (ifd > size || size - ifd < 2) return false;
  const uint16_t count = u16(tiff + ifd);
  bool haveX = false, haveUnit = false;
  double x = 0, unit = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = ifd + 2 + static_cast<size_t>(i) * 12;
    if (at + 12 > size) break;
    const uint16_t tag = u16(tiff + at);
    if (tag == 0x011A) haveX = ExifNumber(tiff, size, tiff + at, little, &x);
    if (tag == 0x0128) haveUnit = ExifNumber(tiff, size, tiff + at, little, &unit);
  }
  if (!haveX || !haveUnit || std::isnan(x)) return false;
  *dpi = unit == 3 ? x * 2.54 : x;
  return true;
}

// JFIF density in inches, else the Exif resolution; false for neither
// segment (the default applies).
bool JpegResolution(const unsigned char* b, size_t size, PictureResolution* out) {
  if (size < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
  bool jfifDpi = false;
  bool exif = false;
  double exifDpi = 0;
  bool exifUsable = false;
  size_t at = 2;
  while (at + 4 <= size) {
    if (b[at] != 0xFF) return false;
    const unsigned char marker = b[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) break;  // the pixels start
    const uint16_t length = Be16(b + at + 2);
    if (length < 2 || length > size - at - 2) break;
    const unsigned char* d = b + at + 4;
    const size_t n = length - 2u;
    if (marker == 0xE0 && n >= 12 && std::memcmp(d, "JFIF\0", 5) == 0 && !jfifDpi) {
      if (d[7] == 1) {
        out->x = Be16(d + 8);
        out->y = Be16(d + 10);
        jfifDpi = true;
      }
    } else if (marker == 0xE1 && n >= 6 && std::memcmp(d, "Exif\0\0", 6) == 0 && !exif) {
      exif = true;
      exifUsable = ExifResolution(d + 6, n - 6, &exifDpi);
    }
    at += 2 + length;
  }
  if (jfifDpi) return true;
  if (!exif) return false;
  const double dpi = exifUsable ? RoundHalfEven(exifDpi) : 72;
  out->x = dpi;
  out->y = dpi;
  return true;
}

}  // namespace

PictureResolution ReadPictureResolution(const unsigned char* bytes, size_t size) noexcept {
  PictureResolution r;
  if (bytes != nullptr && !PngResolution(bytes, size, &r)) JpegResolution(bytes, size, &r);
  if (!(r.x > 0) || !std::isfinite(r.x)) r.x = kDefaultPictureDpi;
  if (!(r.y > 0) || !std::isfinite(r.y)) r.y = kDefaultPictureDpi;
  return r;
}

}  // namespace tov::create
