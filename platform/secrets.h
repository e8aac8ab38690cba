// SPDX-License-Identifier: AGPL-3.0-or-later
// Keeping secrets (passwords) out of memory once they are used.
#ifndef TOVPDF_PLATFORM_SECRETS_H
#define TOVPDF_PLATFORM_SECRETS_H

#include <cstddef>

#include "tovpdf/tovpdf.h"

namespace tov::platform {

// Sets n bytes at data to 0 in a way the compiler may not drop as a dead
// store (the bytes are about to be freed or go out of scope).
void WipeMemory(void* data, std::size_t n) noexcept;

// Overwrites the stack below the caller's frame (about 64 KB): what callees
// that have returned left there, such as a library's local copies of a
// password, which it does not clear itself.
void WipeStackBelow() noexcept;

// A password as UTF-8 in a buffer of its own, wiped when it goes (never in
// a std::string, whose growth leaves copies behind). Lone surrogates become
// U+FFFD. Get() is null for a null text. Throws std::bad_alloc.
class SecretUtf8 {
 public:
  explicit SecretUtf8(const tovchar_t* text);
  ~SecretUtf8();
  SecretUtf8(const SecretUtf8&) = delete;
  SecretUtf8& operator=(const SecretUtf8&) = delete;
  const char* Get() const noexcept { return bytes_; }

 private:
  char* bytes_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace tov::platform

#endif
