// SPDX-License-Identifier: AGPL-3.0-or-later
// The BT.601 luma of BGRA pixels: 0.299 R + 0.587 G + 0.114 B, rounded,
// as one grey byte a pixel.
#ifndef TOVPDF_PAGE_LUMA_ROWS_H
#define TOVPDF_PAGE_LUMA_ROWS_H

#include <cstddef>
#include <cstdint>

namespace tov::page {

// Writes the luma of count pixels of bgra (4 bytes a pixel: blue, green,
// red, alpha, the alpha ignored) to grey, eight pixels a step in vector
// instructions where the machine has SSE2. Fixed point of 15 bits: the
// weights 9798, 19235 and 3735 (sum 32768) are within 0.004 of the luma's
// over a byte, so a pixel is the rounded luma but the odd one that lies a
// hair from a half, which may end one level off.
void LumaOfBgra(const uint8_t* bgra, uint8_t* grey, size_t count) noexcept;

// The same for pixels of 3 bytes (blue, green, red).
void LumaOfBgr(const uint8_t* bgr, uint8_t* grey, size_t count) noexcept;

// Writes count grey pixels as BGR pixels of 3 bytes whose samples all equal
// the grey (what a grey drawing is in BGR).
void GreyToBgr(const uint8_t* grey, uint8_t* bgr, size_t count) noexcept;

}  // namespace tov::page

#endif
