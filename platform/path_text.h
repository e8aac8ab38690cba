// SPDX-License-Identifier: AGPL-3.0-or-later
// The text of paths: how a folder and an entry name make a path, and which
// part of a path is the file's name. On Linux the separator is "/" and a
// path's text is used as given; on Windows "\" (a folder given with "/" has
// them turned into "\") and a folder text ending in ":" (a drive) takes no
// separator.
#ifndef TOVPDF_PLATFORM_PATH_TEXT_H
#define TOVPDF_PLATFORM_PATH_TEXT_H

#include <string>

namespace tov::platform {

// The folder text in this system's own form.
std::string NativeFolderText(std::string folder);

// folder, a separator, name; no separator when folder already ends in one.
std::string JoinPath(const std::string& folder, const std::string& name);

// The bytes of path after its last separator (all of path when it has none).
std::string LastPathPart(const std::string& path);

}  // namespace tov::platform

#endif
