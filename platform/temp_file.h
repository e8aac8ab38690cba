// SPDX-License-Identifier: AGPL-3.0-or-later
// Writing a file in one step: the data goes to a fresh temporary file beside
// the target, which then takes the target's name. A reader of the target sees
// the old file or the whole new one, never a half-written file, and a write
// that fails leaves the target as it was.
#ifndef TOVPDF_PLATFORM_TEMP_FILE_H
#define TOVPDF_PLATFORM_TEMP_FILE_H

#include <string>

namespace tov::platform {

// Creates a new, empty file with a unique name in the folder of the UTF-8
// path target (the name is target's with a suffix) and returns its UTF-8
// path, or an empty string when none could be created (for example because
// the folder does not exist). The file gets the permissions a newly created
// file of the process gets.
std::string CreateTempFileBeside(const std::string& target);

// Gives the file at from the name to, replacing a file already there.
// False when that is not possible; from is then left as it was.
bool ReplaceFile(const char* from, const char* to) noexcept;

// Removes the file at the UTF-8 path, if there is one.
void RemoveFile(const char* path) noexcept;

}  // namespace tov::platform

#endif
