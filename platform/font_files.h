// SPDX-License-Identifier: AGPL-3.0-or-later
// The system's font files: finding one for a language or a family (through
// fontconfig on Linux), and reading one through a mapping that lasts for the
// process.
#ifndef TOVPDF_PLATFORM_FONT_FILES_H
#define TOVPDF_PLATFORM_FONT_FILES_H

#include <cstddef>
#include <string>

namespace tov::platform {

struct FontRequest {
  // A language tag as fontconfig knows them ("ja", "ko", "zh-cn", "zh-tw",
  // "ar", ...): the font must cover it. Null when a family is asked for.
  const char* language = nullptr;
  // A family name ("Noto Sans Symbols"): the font must be of that family.
  // Null when a language is asked for.
  const char* family = nullptr;
  // With a language: a character of it. A font that fontconfig does not
  // count as covering the whole language still serves when it has this
  // character (and none covers the language).
  char32_t sample = 0;
  bool serif = false;
  bool bold = false;
  bool italic = false;
};

struct FontFile {
  std::string path;
  int index = 0;  // the face within a collection (.ttc)
};

// Purpose: finds an outline font file of the system that satisfies request.
// Params:  request - what the font must cover; found - set on success.
// Returns: true when one was found; false when none is (or the system has
//          no font configuration). Thread-safe.
bool FindFontFile(const FontRequest& request, FontFile* found) noexcept;

// Purpose: maps a font file into memory, read-only, for the rest of the
//          process; the same path gives the same mapping every time.
// Params:  path - the file; size - set to its length on success.
// Returns: the file's bytes, or null when it cannot be read or is empty.
//          Thread-safe.
const unsigned char* MapFontFile(const std::string& path, size_t* size) noexcept;

}  // namespace tov::platform

#endif
