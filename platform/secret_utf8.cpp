// SPDX-License-Identifier: AGPL-3.0-or-later
// SecretUtf8: UTF-16 to UTF-8 into a buffer that is wiped (platform/secrets.h).
// Written out here rather than with the UTF helpers, which build
// std::strings: their growth would leave copies of the password behind.
#include <cstdint>

#include "platform/secrets.h"

namespace tov::platform {

SecretUtf8::SecretUtf8(const tovchar_t* text) {
  if (text == nullptr) return;
  size_t units = 0;
  while (text[units] != 0) ++units;
  size_ = units * 3 + 1;  // a unit gives at most 3 bytes (a pair gives 4 for 2)
  bytes_ = new char[size_];
  size_t n = 0;
  for (size_t i = 0; i < units; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate
    }
    if (c < 0x80) {
      bytes_[n++] = static_cast<char>(c);
    } else if (c < 0x800) {
      bytes_[n++] = static_cast<char>(0xC0 | (c >> 6));
      bytes_[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      bytes_[n++] = static_cast<char>(0xE0 | (c >> 12));
      bytes_[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes_[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      bytes_[n++] = static_cast<char>(0xF0 | (c >> 18));
      bytes_[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      bytes_[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes_[n++] = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  bytes_[n] = 0;
}

SecretUtf8::~SecretUtf8() {
  WipeMemory(bytes_, size_);
  delete[] bytes_;
}

}  // namespace tov::platform
