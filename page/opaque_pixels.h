// SPDX-License-Identifier: AGPL-3.0-or-later
// Widening the three-byte pixels of an opaque drawing into the four-byte
// BGRA pixels that the host reads, with every alpha byte 255.
#ifndef TOVPDF_PAGE_OPAQUE_PIXELS_H
#define TOVPDF_PAGE_OPAQUE_PIXELS_H

#include <cstddef>
#include <cstdint>

namespace tov::page {

// Widens the first `pixels` 3-byte pixels of data into 4-byte pixels whose
// fourth byte is 255, in place: data holds 4 * pixels bytes. The colour
// bytes keep their order.
void WidenToOpaque(uint8_t* data, size_t pixels) noexcept;

// The same without processor-specific instructions (SSSE3 on x86-64, NEON
// on ARM): what WidenToOpaque does where those are missing.
void WidenToOpaquePortable(uint8_t* data, size_t pixels) noexcept;

// The same one pixel at a time: the plain form the faster steps are
// checked and measured against (tests, bench/widen_bench).
void WidenToOpaqueOneByOne(uint8_t* data, size_t pixels) noexcept;

}  // namespace tov::page

#endif
