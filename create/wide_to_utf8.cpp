// SPDX-License-Identifier: AGPL-3.0-or-later
#include "create/wide_to_utf8.h"

#include "platform/utf.h"

namespace tov::create {

std::string WideToUtf8(const tovchar_t* text, std::size_t length) {
  // Utf16ToUtf8 gets no null pointer from here, even with a nonzero length.
  if (text == nullptr || length == 0) return std::string();
  return tov::platform::Utf16ToUtf8(text, length);
}

std::string WideToUtf8(const tovchar_t* zeroTerminated) {
  // Delegates to the overload above, so an empty text ends at its zero-length check.
  return WideToUtf8(zeroTerminated, tov::platform::Utf16Length(zeroTerminated));
}

}  // namespace tov::create
