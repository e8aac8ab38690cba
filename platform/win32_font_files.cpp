// SPDX-License-Identifier: AGPL-3.0-or-later
// The Win32 form of the system's font files: none are looked up yet (the
// engine's base-14 fonts are built in; other fonts need a Windows lookup).
#if defined(_WIN32)

#include "platform/font_files.h"

namespace tov::platform {

bool FindFontFile(const FontRequest&, FontFile*) noexcept { return false; }

const unsigned char* MapFontFile(const std::string&, size_t* size) noexcept {
  if (size != nullptr) *size = 0;
  return nullptr;
}

}  // namespace tov::platform

#endif
