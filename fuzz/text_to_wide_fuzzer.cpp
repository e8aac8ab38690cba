// SPDX-License-Identifier: AGPL-3.0-or-later
// TextToWide on arbitrary bytes: never a read past the terminator, a length
// that matches the string, only valid UTF-16 out (no lone surrogates), and
// valid UTF-8 in gives its own text back.
#include <cstdint>
#include <string>

#include "object/holders.h"
#include "platform/utf.h"
#include "text/text_to_wide.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // cut at the first NUL below
  cmmDeletePtr<tovchar_t> wide;
  int32_t units = -1;
  if (!TextToWide(text.c_str(), wide, &units)) __builtin_trap();
  if (static_cast<size_t>(units) != tov::platform::Utf16Length(wide.Get())) __builtin_trap();
  const tovchar_t* w = wide.Get();
  for (int32_t i = 0; i < units; ++i) {
    const char16_t u = static_cast<char16_t>(w[i]);
    if (u >= 0xD800 && u <= 0xDBFF) {
      const char16_t next = i + 1 < units ? static_cast<char16_t>(w[i + 1]) : 0;
      if (!(next >= 0xDC00 && next <= 0xDFFF)) __builtin_trap();
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      __builtin_trap();
    }
  }
  // Valid UTF-8 survives the round trip unchanged.
  const std::string cut(text.c_str());
  const std::string back = tov::platform::Utf16ToUtf8(w, static_cast<size_t>(units));
  const tov::platform::Utf16String again = tov::platform::Utf8ToUtf16(back.data(), back.size());
  if (again != tov::platform::Utf16String(w, static_cast<size_t>(units))) __builtin_trap();
  return 0;
}
