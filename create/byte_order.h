// SPDX-License-Identifier: AGPL-3.0-or-later
// Big-endian fields of the picture formats (PNG chunks, JPEG segments, Exif
// and TIFF directories), read from bytes the caller has checked are there.
#ifndef TOVPDF_CREATE_BYTE_ORDER_H
#define TOVPDF_CREATE_BYTE_ORDER_H

#include <cstdint>

namespace tov::create {

// Purpose: the 16-bit big-endian value at p. Params: p, two readable bytes.
inline uint16_t Be16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Purpose: the 32-bit big-endian value at p. Params: p, four readable bytes.
inline uint32_t Be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

}  // namespace tov::create

#endif  // TOVPDF_CREATE_BYTE_ORDER_H
