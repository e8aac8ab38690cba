// SPDX-License-Identifier: AGPL-3.0-or-later
// The Win32 forms of the platform services.
#if defined(_WIN32)

#include <windows.h>

#include <string>

#include "platform/debug_output.h"
#include "platform/file_system.h"
#include "platform/processors.h"
#include "platform/short_lock.h"
#include "platform/recursive_lock.h"
#include "platform/temp_file.h"
#include "platform/thread_priority.h"
#include "platform/utf.h"

namespace tov::platform {

namespace {

// Implements locks, processor count, thread priority, positioned file access and temporary files
// directly on Win32 calls. Paths arrive as UTF-8 and are widened just before each system call;
// that allocates, so the noexcept functions that widen a path catch exceptions and turn them into
// their failure result. Open files travel as a FileHandle whose integer value is the system
// handle: the open functions fill it, the read, write and size functions cast it back, and
// CloseFile resets it. A file is replaced by creating a temporary one beside it, filling it and
// then moving it over the target.
std::wstring Wide(const char* utf8) {
  const Utf16String w = Utf8ToUtf16(utf8);
  return std::wstring(w.begin(), w.end());
}

HANDLE AsHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file.value); }

}  // namespace

RecursiveLock::RecursiveLock() {
  // The critical section is built inside the raw bytes of section_, so a size or alignment that
  // does not fit has to stop the build. Its address must also stay the same from initialization to
  // deletion, so the lock object may not be copied bytewise or moved.
  static_assert(sizeof(CRITICAL_SECTION) <= sizeof section_ && alignof(CRITICAL_SECTION) <= 8,
                "RecursiveLock's storage (8-aligned) holds a CRITICAL_SECTION");
  InitializeCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(section_));
}
RecursiveLock::~RecursiveLock() { DeleteCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(section_)); }
void RecursiveLock::Lock() noexcept { EnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(section_)); }
void RecursiveLock::Unlock() noexcept { LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(section_)); }

// The spin count of the system's own heap lock.
ShortLock::ShortLock() noexcept {
  static_assert(sizeof(CRITICAL_SECTION) <= sizeof section_ && alignof(CRITICAL_SECTION) <= 8,
                "ShortLock's storage (8-aligned) holds a CRITICAL_SECTION");
  // A thread that finds the lock taken spins up to this many times before it sleeps, which suits
  // locks held only briefly.
  InitializeCriticalSectionAndSpinCount(reinterpret_cast<CRITICAL_SECTION*>(section_), 4000);
}
ShortLock::~ShortLock() { DeleteCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(section_)); }
void ShortLock::Lock() noexcept { EnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(section_)); }
void ShortLock::Unlock() noexcept { LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(section_)); }

bool LowerCurrentThreadPriority() noexcept {
  return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL) != 0;
}

int UsableProcessorCount() noexcept {
  // The processors of the process's group that are active; the process's
  // affinity mask narrows them when it is set.
  DWORD_PTR process = 0, system = 0;
  // The system reports a zero mask when the process has threads in several processor groups; the
  // count over all groups below is used then.
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    int count = 0;
    // Each step clears the lowest set bit, so the loop runs once per allowed processor: 1011
    // becomes 1010, 1000 and 0, which counts three.
    for (DWORD_PTR m = process; m != 0; m &= m - 1) ++count;
    return count;
  }
  const DWORD active = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  // At least 1 is returned even when the query fails, so callers can divide by the result or start
  // that many threads.
  return active > 0 ? static_cast<int>(active) : 1;
}

bool PathExists(const char* utf8Path) noexcept {
  if (utf8Path == nullptr || *utf8Path == 0) return false;
  try {
    return GetFileAttributesW(Wide(utf8Path).c_str()) != INVALID_FILE_ATTRIBUTES;
  } catch (...) {
    return false;
  }
}

bool OpenExistingForUpdate(const char* utf8Path, FileHandle* file, int64_t* size) noexcept {
  if (utf8Path == nullptr || *utf8Path == 0) return false;
  HANDLE h = INVALID_HANDLE_VALUE;
  try {
    // Sharing only reads means a second open for update fails while this handle is open, whereas
    // OpenExistingForReading still succeeds because it shares writing.
    h = CreateFileW(Wide(utf8Path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  } catch (...) {
    return false;
  }
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER length;
  // The outputs are set only once both the open and the size query have worked; on failure the
  // handle is closed here, as the caller never sees it.
  if (!GetFileSizeEx(h, &length)) {
    CloseHandle(h);
    return false;
  }
  file->value = reinterpret_cast<intptr_t>(h);
  *size = length.QuadPart;
  return true;
}

bool OpenExistingForReading(const char* utf8Path, FileHandle* file) noexcept {
  if (utf8Path == nullptr || *utf8Path == 0) return false;
  HANDLE h = INVALID_HANDLE_VALUE;
  try {
    // Others may write: a save opens the same file for appending.
    h = CreateFileW(Wide(utf8Path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  } catch (...) {
    return false;
  }
  if (h == INVALID_HANDLE_VALUE) return false;
  // Pipes, consoles and other devices can be opened by name too, but they have no offsets to read
  // at, so only disk files are accepted.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return false;
  }
  file->value = reinterpret_cast<intptr_t>(h);
  return true;
}

// Returns the number of bytes read, which is less than n only when the file ends first, or -1 on
// an error, even if earlier chunks were read.
int64_t ReadAt(FileHandle file, int64_t offset, void* data, std::size_t n) noexcept {
  char* p = static_cast<char*>(data);
  int64_t total = 0;
  while (n > 0) {
    OVERLAPPED at = {};
    // The 64-bit position is split into two halves: offset 0x100000010 gives Offset 0x10 and
    // OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    // The system call counts in 32 bits, so large requests go in pieces of at most 1 GiB; 2.5 GiB
    // takes at least three rounds.
    const DWORD chunk = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
    DWORD got = 0;
    if (!ReadFile(AsHandle(file), p, chunk, &got, &at)) {
      // With an explicit position, a read that starts at or beyond the end fails with this code
      // instead of succeeding with zero bytes. It counts as a normal end, so the total so far is
      // returned.
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return -1;
    }
    if (got == 0) break;  // the end of the file
    p += got;
    n -= got;
    offset += got;
    total += got;
  }
  return total;
}

int64_t FileSizeOf(FileHandle file) noexcept {
  LARGE_INTEGER length;
  if (!GetFileSizeEx(AsHandle(file), &length)) return -1;
  return length.QuadPart;
}

bool IsSameFile(FileHandle a, FileHandle b) noexcept {
  // Volume serial number and file index together identify a file, so two handles match even if
  // they were opened through different paths. If either query fails, the answer is false.
  BY_HANDLE_FILE_INFORMATION x, y;
  if (!GetFileInformationByHandle(AsHandle(a), &x) || !GetFileInformationByHandle(AsHandle(b), &y)) return false;
  return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

// Loops until all n bytes are written. On failure, earlier chunks stay in the file, and error, if
// given, points to a string literal that must not be freed.
bool WriteAt(FileHandle file, int64_t offset, const void* data, std::size_t n,
             const char** error) noexcept {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD chunk = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
    DWORD written = 0;
    if (!WriteFile(AsHandle(file), p, chunk, &written, &at)) {
      if (error != nullptr) *error = "WriteFile failed";
      return false;
    }
    p += written;
    n -= written;
    offset += written;
  }
  return true;
}

bool TruncateTo(FileHandle file, int64_t size) noexcept {
  LARGE_INTEGER at;
  at.QuadPart = size;
  // SetEndOfFile cuts or extends the file at the current file pointer, so the move must come
  // first. ReadAt and WriteAt pass their own offsets and do not depend on where this leaves the
  // pointer.
  return SetFilePointerEx(AsHandle(file), at, nullptr, FILE_BEGIN) && SetEndOfFile(AsHandle(file));
}

bool SyncFile(FileHandle file) noexcept { return FlushFileBuffers(AsHandle(file)) != 0; }

void StartWriteback(FileHandle, int64_t, int64_t) noexcept {}

bool CloseFile(FileHandle* file) noexcept {
  if (!file->IsOpen()) return true;
  const bool ok = CloseHandle(AsHandle(*file)) != 0;
  // The value is reset even when closing failed, because the old handle value must not be used or
  // closed again.
  file->value = -1;
  return ok;
}

void DebugOutput(const tovchar_t* message) noexcept { OutputDebugStringW(message); }

std::string CreateTempFileBeside(const std::string& target) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    // For the target a.pdf the name looks like a.pdf.tmp1234-567890: process id, then tick count
    // plus attempt, so that a retry tries another name.
    const std::string candidate =
        target + ".tmp" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount() + attempt);
    // CREATE_NEW fails if the name exists, so checking and creating are one step and no existing
    // file is overwritten.
    HANDLE h = CreateFileW(Wide(candidate.c_str()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      // Only the name is handed back; the file must be closed so that it can be opened again or
      // moved, as this handle shares nothing.
      CloseHandle(h);
      return candidate;
    }
    // Only a name already in use is worth another attempt; a missing folder or denied access would
    // fail the same way each time.
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return std::string();
}

bool ReplaceFile(const char* from, const char* to) noexcept {
  try {
    // Copying is not allowed by these flags, so both paths must be on the same volume, which holds
    // for a temporary file beside its target. The write-through flag delays the return until the
    // move has reached the disk.
    return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  } catch (...) {
    return false;
  }
}

void RemoveFile(const char* path) noexcept {
  try {
    // The result is ignored, so a file that does not exist is no error.
    DeleteFileW(Wide(path).c_str());
  } catch (...) {
  }
}

}  // namespace tov::platform

// The library's load notifications: thread attach and detach are turned off;
// loading and unloading do nothing else.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}

#endif  // _WIN32
