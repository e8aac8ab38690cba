// SPDX-License-Identifier: AGPL-3.0-or-later
// The Win32 form of secret wiping.
#if defined(_WIN32)

#include <windows.h>

#include "platform/secrets.h"

namespace tov::platform {

void WipeMemory(void* data, std::size_t n) noexcept {
  if (data != nullptr && n > 0) SecureZeroMemory(data, n);
}

__attribute__((noinline)) void WipeStackBelow() noexcept {
  unsigned char area[64 * 1024];
  SecureZeroMemory(area, sizeof area);
  __asm__ __volatile__("" : : "r"(area) : "memory");
}

}  // namespace tov::platform

#endif
