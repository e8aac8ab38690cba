// SPDX-License-Identifier: AGPL-3.0-or-later
// The resolution a picture file records for itself, read as img2pdf reads it,
// so that a page can be as large as the picture was meant to be printed.
#ifndef TOVPDF_CREATE_PICTURE_RESOLUTION_H
#define TOVPDF_CREATE_PICTURE_RESOLUTION_H

#include <cstddef>
#include <cstdint>

namespace tov::create {

// Dots per inch across and down.
struct PictureResolution {
  double x = 0;
  double y = 0;
};

// The resolution when a picture records none.
constexpr double kDefaultPictureDpi = 96;

// The picture's resolution in dots per inch, whole numbers, as img2pdf takes
// it: a PNG's pHYs chunk in pixels per metre; a JPEG's JFIF density in dots
// per inch, else, when it has an Exif segment, the XResolution of its first
// directory (per centimetre when its ResolutionUnit says so), used for both
// axes, or 72 when that segment holds none. Everything else, and any axis
// that comes out 0, takes kDefaultPictureDpi. Reads only inside [bytes,
// bytes + size).
// Params: bytes and size, the whole file. Returns the resolution, every axis
// more than 0.
PictureResolution ReadPictureResolution(const unsigned char* bytes, size_t size) noexcept;

}  // namespace tov::create

#endif
