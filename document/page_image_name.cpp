// SPDX-License-Identifier: AGPL-3.0-or-later
#include "document/page_image_name.h"

#include <cstdio>

#include "platform/utf.h"

namespace tov::document {

// Builds the name in UTF-16 by appending to the prefix; the UTF-8 variant converts that same
// result, so the two cannot drift apart.
std::u16string PageImageName(const tovchar_t* prefix, int32_t index, bool annotated) {
  char digits[16];
  // Six is a minimum width: 12 gives 000012, while 1234567 keeps its seven digits.
  std::snprintf(digits, sizeof digits, "%06d", index);
  std::u16string name(reinterpret_cast<const char16_t*>(prefix));
  for (const char* d = digits; *d != 0; ++d) name.push_back(static_cast<char16_t>(*d));
  if (annotated) name.push_back(u'A');
  name += u".png";
  return name;
}

std::string PageImageNameUtf8(const tovchar_t* prefix, int32_t index, bool annotated) {
  const std::u16string name = PageImageName(prefix, index, annotated);
  return tov::platform::Utf16ToUtf8(reinterpret_cast<const tovchar_t*>(name.c_str()), name.size());
}

}  // namespace tov::document
