// SPDX-License-Identifier: AGPL-3.0-or-later
// Listing a folder, and what the file system says of one path, without
// opening anything: a named pipe, a device or a socket in a folder is seen
// for what it is and never opened.
#ifndef TOVPDF_PLATFORM_FOLDER_H
#define TOVPDF_PLATFORM_FOLDER_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace tov::platform {

// What a path leads to, after symbolic links.
enum class PathKind {
  kRegular,     // a regular file
  kMissing,     // nothing (or a symbolic link that points nowhere)
  kNotRegular,  // a folder, named pipe, device or socket
  kLinkLoop,    // symbolic links that lead round in a circle
  kUnreadable,  // the system refuses to say (no permission on the way, ...)
};

// Which file a regular file is and the state it is in: two reads of one
// unchanged file give equal facts.
struct FileFacts {
  int64_t size = 0;
  int64_t modifiedNs = 0;  // last write, nanoseconds since 1970
  uint64_t device = 0;     // with inode: which file it is (0 where the system does not say)
  uint64_t inode = 0;
};

inline bool operator==(const FileFacts& a, const FileFacts& b) noexcept {
  return a.size == b.size && a.modifiedNs == b.modifiedNs && a.device == b.device && a.inode == b.inode;
}
inline bool operator!=(const FileFacts& a, const FileFacts& b) noexcept { return !(a == b); }

// What the UTF-8 path leads to; *facts is filled for a regular file.
PathKind StatPath(const char* utf8Path, FileFacts* facts) noexcept;

// The facts of an open file. False when they cannot be read.
bool FactsOf(FileHandle file, FileFacts* facts) noexcept;

// The names (UTF-8) of the folder's direct entries, "." and ".." left out,
// in the system's order, into *names. False when the folder cannot be
// listed or stops being listable half-way (*names then holds what was
// read). Throws std::bad_alloc when memory runs out.
bool ListFolder(const std::string& utf8Folder, std::vector<std::string>* names);

}  // namespace tov::platform

#endif
