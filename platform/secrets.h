// Keeping secrets (passwords) out of memory once they are used.
#ifndef TOVPDF_PLATFORM_SECRETS_H
#define TOVPDF_PLATFORM_SECRETS_H

#include <cstddef>

namespace tov::platform {

// Sets n bytes at data to 0 in a way the compiler may not drop as a dead
// store (the bytes are about to be freed or go out of scope).
void WipeMemory(void* data, std::size_t n) noexcept;

// Overwrites the stack below the caller's frame (about 64 KB): what callees
// that have returned left there, such as a library's local copies of a
// password, which it does not clear itself.
void WipeStackBelow() noexcept;

}  // namespace tov::platform

#endif
