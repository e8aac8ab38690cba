// SPDX-License-Identifier: AGPL-3.0-or-later
#include "text/text_to_wide.h"

#include <cstring>
#include <limits>

#include "platform/utf.h"

bool TextToWide(const char* s, cmmDeletePtr<tovchar_t>& out, int32_t* units) {
  out.Reset();
  if (units != nullptr) *units = 0;
  if (s == nullptr) return false;
  const tov::platform::Utf16String wide = tov::platform::Utf8ToUtf16(s, std::strlen(s));
  // The copy operations report lengths as signed 32-bit counts, and the
  // terminator needs one more unit.
  if (wide.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
  tovchar_t* copy = new tovchar_t[wide.size() + 1];
  if (!wide.empty()) std::memcpy(copy, wide.data(), wide.size() * sizeof(tovchar_t));
  copy[wide.size()] = 0;
  out.Assign(copy);
  if (units != nullptr) *units = static_cast<int32_t>(wide.size());
  return true;
}
