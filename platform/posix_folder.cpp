// SPDX-License-Identifier: AGPL-3.0-or-later
// The POSIX (Linux) forms of platform/folder.h.
#if !defined(_WIN32)

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/folder.h"

namespace tov::platform {

namespace {

void FillFacts(const struct stat& info, FileFacts* facts) noexcept {
  facts->size = static_cast<int64_t>(info.st_size);
  facts->modifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  facts->device = static_cast<uint64_t>(info.st_dev);
  facts->inode = static_cast<uint64_t>(info.st_ino);
}

// Closes the listing however the loop ends (bad_alloc included).
struct FolderListing {
  DIR* dir;
  ~FolderListing() {
    if (dir != nullptr) closedir(dir);
  }
};

}  // namespace

PathKind StatPath(const char* utf8Path, FileFacts* facts) noexcept {
  if (utf8Path == nullptr || *utf8Path == 0) return PathKind::kMissing;
  struct stat info;
  if (stat(utf8Path, &info) != 0) {
    switch (errno) {
      case ENOENT:
      case ENOTDIR:
        return PathKind::kMissing;
      case ELOOP:
        return PathKind::kLinkLoop;
      default:
        return PathKind::kUnreadable;
    }
  }
  if (!S_ISREG(info.st_mode)) return PathKind::kNotRegular;
  if (facts != nullptr) FillFacts(info, facts);
  return PathKind::kRegular;
}

bool FactsOf(FileHandle file, FileFacts* facts) noexcept {
  struct stat info;
  if (fstat(static_cast<int>(file.value), &info) != 0) return false;
  FillFacts(info, facts);
  return true;
}

bool ListFolder(const std::string& utf8Folder, std::vector<std::string>* names) {
  // opendir opens without blocking and only a folder: a named pipe given as
  // the folder is refused at once.
  FolderListing listing{opendir(utf8Folder.c_str())};
  if (listing.dir == nullptr) return false;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(listing.dir);
    if (entry == nullptr) return errno == 0;
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names->emplace_back(entry->d_name);
  }
}

}  // namespace tov::platform

#endif  // !_WIN32
