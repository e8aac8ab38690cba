// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/path_text.h"

#include "platform/file_system.h"

namespace tov::platform {

namespace {

// Builds and splits path texts as plain bytes, without asking the file system. JoinPath uses
// EndsWithSeparator to add a separator only where the folder lacks one.
bool EndsWithSeparator(const std::string& folder) {
  if (folder.empty()) return false;
  const char last = folder.back();
#if defined(_WIN32)
  return last == kPathSeparator || last == ':';
#else
  return last == kPathSeparator;
#endif
}

}  // namespace

std::string NativeFolderText(std::string folder) {
#if defined(_WIN32)
  for (char& c : folder) {
    if (c == '/') c = kPathSeparator;
  }
#endif
  return folder;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  std::string path = folder;
  if (!EndsWithSeparator(folder)) path += kPathSeparator;
  path += name;
  return path;
}

std::string LastPathPart(const std::string& path) {
  const std::string::size_type cut = path.rfind(kPathSeparator);
  // For "a/b.pdf" on Linux, cut is 1 and the result "b.pdf"; a path ending in the separator gives
  // an empty name.
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace tov::platform
