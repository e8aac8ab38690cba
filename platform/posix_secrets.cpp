// SPDX-License-Identifier: AGPL-3.0-or-later
// The POSIX form of secret wiping.
#if !defined(_WIN32)

#include <string.h>


#include "platform/secrets.h"

namespace tov::platform {

void WipeMemory(void* data, std::size_t n) noexcept {
  if (data != nullptr && n > 0) explicit_bzero(data, n);
}

__attribute__((noinline)) void WipeStackBelow() noexcept {
  unsigned char area[64 * 1024];
  explicit_bzero(area, sizeof area);
  // Keeps the area from being optimised away.
  __asm__ __volatile__("" : : "r"(area) : "memory");
}

}  // namespace tov::platform

#endif
