// SPDX-License-Identifier: AGPL-3.0-or-later
// File-system queries.
#ifndef TOVPDF_PLATFORM_FILE_SYSTEM_H
#define TOVPDF_PLATFORM_FILE_SYSTEM_H

#include <cstddef>
#include <cstdint>

namespace tov::platform {

// True when something (a file or a folder) exists at the UTF-8 path.
bool PathExists(const char* utf8Path) noexcept;

// An open file (a descriptor on Linux, a handle on Windows).
struct FileHandle {
  intptr_t value = -1;
  bool IsOpen() const noexcept { return value != -1; }
};

// Opens an existing regular file for reading and writing without creating or
// truncating it; its size goes to *size. False when it does not exist or
// cannot be opened so.
bool OpenExistingForUpdate(const char* utf8Path, FileHandle* file, int64_t* size) noexcept;
// Opens an existing regular file for reading only. Others may still open it
// for writing (a save appends to a document that is open). False when it does
// not exist or cannot be read.
bool OpenExistingForReading(const char* utf8Path, FileHandle* file) noexcept;
// Reads up to n bytes at offset without moving any file position: the number
// of bytes read (fewer than n only at the end of the file, 0 at or beyond
// it), or -1 on failure.
int64_t ReadAt(FileHandle file, int64_t offset, void* data, std::size_t n) noexcept;
// The file's current size in bytes, or -1 on failure.
int64_t FileSizeOf(FileHandle file) noexcept;
// True when both open files are one and the same file (the same file-system
// object, whatever path each was opened by). False when either cannot be
// asked.
bool IsSameFile(FileHandle a, FileHandle b) noexcept;
// Writes all n bytes at offset. False on failure; *error gets the system's
// message (static text).
bool WriteAt(FileHandle file, int64_t offset, const void* data, std::size_t n,
             const char** error) noexcept;
bool TruncateTo(FileHandle file, int64_t size) noexcept;
// Flushes the file's data to stable storage.
bool SyncFile(FileHandle file) noexcept;
// Starts writing the file's bytes in [offset, offset + n) to storage
// without waiting, so that a later SyncFile has less to wait for. Does
// nothing where the system has no such call.
void StartWriteback(FileHandle file, int64_t offset, int64_t n) noexcept;
bool CloseFile(FileHandle* file) noexcept;

// The path separator of this system.
#if defined(_WIN32)
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

}  // namespace tov::platform

#endif
