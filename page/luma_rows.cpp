// SPDX-License-Identifier: AGPL-3.0-or-later
#include "page/luma_rows.h"

namespace tov::page {

namespace {

constexpr uint32_t kRed = 19595, kGreen = 38470, kBlue = 7471;

}  // namespace

// Plain loops over bytes with 32-bit sums, which the compiler turns into
// vector instructions (this file is built at -O3).
void LumaOfBgra(const uint8_t* bgra, uint8_t* grey, size_t count) noexcept {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = bgra + 4 * i;
    grey[i] = static_cast<uint8_t>((kBlue * p[0] + kGreen * p[1] + kRed * p[2] + 32768u) >> 16);
  }
}

void LumaOfBgr(const uint8_t* bgr, uint8_t* grey, size_t count) noexcept {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = bgr + 3 * i;
    grey[i] = static_cast<uint8_t>((kBlue * p[0] + kGreen * p[1] + kRed * p[2] + 32768u) >> 16);
  }
}

}  // namespace tov::page
