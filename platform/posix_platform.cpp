// SPDX-License-Identifier: AGPL-3.0-or-later
// The POSIX (Linux) forms of the platform services.
#if !defined(_WIN32)

#include <fcntl.h>
#include <linux/futex.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/debug_output.h"
#include "platform/file_system.h"
#include "platform/processors.h"
#include "platform/short_lock.h"
#include "platform/recursive_lock.h"
#include "platform/thread_priority.h"
#include "platform/utf.h"

namespace tov::platform {

RecursiveLock::RecursiveLock() = default;
RecursiveLock::~RecursiveLock() = default;
void RecursiveLock::Lock() noexcept { mutex_.lock(); }
void RecursiveLock::Unlock() noexcept { mutex_.unlock(); }

namespace {

// A hint to the processor that this thread spins on a lock.
inline void SpinPause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
  __asm__ __volatile__("yield");
#endif
}

// The futex calls take the lock word as a plain 32-bit integer.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "a lock word is a plain 32-bit word");

}  // namespace

void ShortLock::LockHeld() noexcept {
  // The holder is most likely a few hundred instructions from leaving.
  for (int spin = 0; spin < 100; ++spin) {
    SpinPause();
    uint32_t expected = kFree;
    if (word_.load(std::memory_order_relaxed) == kFree &&
        word_.compare_exchange_weak(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
      return;
  }
  // Marked as waited for from here on, whoever holds it: a thread taking it
  // this way cannot tell whether others still sleep on it, so its leaving
  // wakes one (at worst a wake that finds nobody).
  while (word_.exchange(kWaited, std::memory_order_acquire) != kFree)
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word_), FUTEX_WAIT_PRIVATE, kWaited, nullptr, nullptr, 0);
}

void ShortLock::WakeOne() noexcept {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

bool LowerCurrentThreadPriority() noexcept {
  // On Linux a nice value can be set per thread through its thread id.
  const id_t tid = static_cast<id_t>(syscall(SYS_gettid));
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, tid);
  if (current == -1 && errno != 0) return false;
  if (current >= 19) return true;  // already as low as it goes
  return setpriority(PRIO_PROCESS, tid, current + 1) == 0;
}

int UsableProcessorCount() noexcept {
  // The affinity mask holds only processors that are online, and leaves out
  // those that a cgroup or taskset keeps this process off.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

bool PathExists(const char* utf8Path) noexcept {
  if (utf8Path == nullptr || *utf8Path == 0) return false;
  struct stat info;
  return stat(utf8Path, &info) == 0;
}

namespace {

// A descriptor for an existing regular file (no folder, device or pipe), or
// -1. *size, when given, gets the file's size. The open never waits: a named
// pipe without a writer (or a device) would block a plain open for reading,
// so the file is opened without blocking and refused unless the descriptor
// is a regular file; only then is blocking mode set again. The check is on
// the descriptor that is then read, so no other file can slip in between.
int OpenRegularFile(const char* utf8Path, int flags, int64_t* size) noexcept {
  if (utf8Path == nullptr || *utf8Path == 0) return -1;
  const int fd = open(utf8Path, flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat info;
  const int status = fcntl(fd, F_GETFL);
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || status == -1 ||
      fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  if (size != nullptr) *size = static_cast<int64_t>(info.st_size);
  return fd;
}

}  // namespace

bool OpenExistingForUpdate(const char* utf8Path, FileHandle* file, int64_t* size) noexcept {
  const int fd = OpenRegularFile(utf8Path, O_RDWR, size);
  if (fd < 0) return false;
  file->value = fd;
  return true;
}

bool OpenExistingForReading(const char* utf8Path, FileHandle* file) noexcept {
  const int fd = OpenRegularFile(utf8Path, O_RDONLY, nullptr);
  if (fd < 0) return false;
  file->value = fd;
  return true;
}

int64_t ReadAt(FileHandle file, int64_t offset, void* data, std::size_t n) noexcept {
  char* p = static_cast<char*>(data);
  int64_t total = 0;
  while (n > 0) {
    const ssize_t r = pread(static_cast<int>(file.value), p, n, static_cast<off_t>(offset));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;  // the end of the file
    p += r;
    n -= static_cast<std::size_t>(r);
    offset += r;
    total += r;
  }
  return total;
}

int64_t FileSizeOf(FileHandle file) noexcept {
  struct stat info;
  if (fstat(static_cast<int>(file.value), &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

bool IsSameFile(FileHandle a, FileHandle b) noexcept {
  struct stat x, y;
  if (fstat(static_cast<int>(a.value), &x) != 0 || fstat(static_cast<int>(b.value), &y) != 0) return false;
  return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

bool WriteAt(FileHandle file, int64_t offset, const void* data, std::size_t n,
             const char** error) noexcept {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = pwrite(static_cast<int>(file.value), p, n, static_cast<off_t>(offset));
    if (w < 0) {
      if (errno == EINTR) continue;
      if (error != nullptr) *error = std::strerror(errno);
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
    offset += w;
  }
  return true;
}

bool TruncateTo(FileHandle file, int64_t size) noexcept {
  return ftruncate(static_cast<int>(file.value), static_cast<off_t>(size)) == 0;
}

bool SyncFile(FileHandle file) noexcept { return fsync(static_cast<int>(file.value)) == 0; }

void StartWriteback(FileHandle file, int64_t offset, int64_t n) noexcept {
#if defined(__linux__)
  sync_file_range(static_cast<int>(file.value), static_cast<off_t>(offset), static_cast<off_t>(n),
                  SYNC_FILE_RANGE_WRITE);
#else
  (void)file, (void)offset, (void)n;
#endif
}

bool CloseFile(FileHandle* file) noexcept {
  if (!file->IsOpen()) return true;
  const bool ok = close(static_cast<int>(file->value)) == 0;
  file->value = -1;
  return ok;
}

void DebugOutput(const tovchar_t* message) noexcept {
  try {
    const std::string line = Utf16ToUtf8(message);
    std::fprintf(stderr, "%s\n", line.c_str());
  } catch (...) {
    // Out of memory while formatting a debug line: drop the line.
  }
}

}  // namespace tov::platform

#endif  // !_WIN32
