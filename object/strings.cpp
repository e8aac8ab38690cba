// SPDX-License-Identifier: AGPL-3.0-or-later
#include "object/strings.h"

#include <cstring>
#include <string>

#include "platform/utf.h"

tovchar_t* DupWide(const tovchar_t* source) {
  const std::size_t n = tov::platform::Utf16Length(source);
  tovchar_t* copy = new tovchar_t[n + 1];
  // memcpy must not get a null pointer even for zero bytes, so an empty copy is skipped.
  if (n != 0) std::memcpy(copy, source, n * sizeof(tovchar_t));
  copy[n] = 0;
  return copy;
}

char* WideToMultiByte(const tovchar_t* source) {
  if (source == nullptr) return nullptr;
  const std::string utf8 = tov::platform::Utf16ToUtf8(source);
  char* out = new char[utf8.size() + 1];
  // The extra byte is the terminator that c_str() guarantees.
  std::memcpy(out, utf8.c_str(), utf8.size() + 1);
  return out;
}

bool CopyWideBounded(tovchar_t* dst, int dstSize, const tovchar_t* source) noexcept {
  if (dst == nullptr || dstSize <= 0) return false;
  const std::size_t n = tov::platform::Utf16Length(source);
  // The terminator needs a unit too: with dstSize 4, three units fit and four do not. The cast
  // loses nothing, as dstSize is already known to be positive.
  if (n + 1 > static_cast<std::size_t>(dstSize)) {
    dst[0] = 0;
    return false;
  }
  if (n != 0) std::memcpy(dst, source, n * sizeof(tovchar_t));
  dst[n] = 0;
  return true;
}
