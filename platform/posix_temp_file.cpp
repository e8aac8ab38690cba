// SPDX-License-Identifier: AGPL-3.0-or-later
// The POSIX form of the one-step file write.
#if !defined(_WIN32)

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>

#include "platform/temp_file.h"

namespace tov::platform {

namespace {

constexpr int kMaxNameAttempts = 100;

}  // namespace

std::string CreateTempFileBeside(const std::string& target) {
  if (target.empty()) return std::string();
  std::random_device random;
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp%08x", static_cast<unsigned>(random()));
    std::string candidate = target + suffix;
    // O_EXCL: the name is ours alone; 0666 lets the process's umask decide the
    // permissions, as for any file it creates.
    const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      return candidate;
    }
    if (errno != EEXIST) break;  // no folder, no right to write there, ...
  }
  return std::string();
}

bool ReplaceFile(const char* from, const char* to) noexcept {
  if (from == nullptr || to == nullptr) return false;
  return std::rename(from, to) == 0;
}

void RemoveFile(const char* path) noexcept {
  if (path != nullptr) unlink(path);
}

}  // namespace tov::platform

#endif  // !_WIN32
