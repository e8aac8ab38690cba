// The POSIX forms of secret wiping and path kinds.
#if !defined(_WIN32)

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/path_kind.h"
#include "platform/secrets.h"

namespace tov::platform {

void WipeMemory(void* data, std::size_t n) noexcept {
  if (data != nullptr && n > 0) explicit_bzero(data, n);
}

__attribute__((noinline)) void WipeStackBelow() noexcept {
  unsigned char area[64 * 1024];
  explicit_bzero(area, sizeof area);
  // Keeps the area from being optimised away.
  __asm__ __volatile__("" : : "r"(area) : "memory");
}

PathKind KindOfPath(const char* utf8Path) noexcept {
  if (utf8Path == nullptr || *utf8Path == 0) return PathKind::kMissing;
  struct stat info;
  if (stat(utf8Path, &info) != 0)
    return errno == EACCES ? PathKind::kUnreadable : PathKind::kMissing;
  if (!S_ISREG(info.st_mode)) return PathKind::kNotAFile;
  const int fd = open(utf8Path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return PathKind::kUnreadable;
  close(fd);
  return PathKind::kFile;
}

}  // namespace tov::platform

#endif
