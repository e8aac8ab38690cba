// SPDX-License-Identifier: AGPL-3.0-or-later
// An engine output that can only append to an existing file.
//
// The engine's incremental writer is handed this output instead of its own
// file output. It differs from that in three ways that keep a person's notes
// safe:
//  * it never creates a file: a target that does not exist fails to open;
//  * it never changes a byte that the file held when it was opened: writes
//    are accepted only at or after the file's end, and truncation does
//    nothing (the engine's incremental writer cuts the file back to the size
//    that the document had when it was opened, which would drop every update
//    appended since);
//  * AbandonAppendedBytes cuts the file back to its size at opening, so a
//    failed save leaves the file exactly as it was, whatever part of the
//    update reached the file (a write that fails when the disk fills may
//    already have stored some of its bytes).
#ifndef TOVPDF_ENGINE_APPEND_ONLY_OUTPUT_H
#define TOVPDF_ENGINE_APPEND_ONLY_OUTPUT_H

#include <mupdf/fitz.h>

#include <cstdint>

#include "platform/file_system.h"

namespace tov::engine {

// The file that an append-only output writes to. It owns the open file and
// closes it when it goes, on every path.
struct AppendOnlyFile {
  AppendOnlyFile() = default;
  ~AppendOnlyFile();
  AppendOnlyFile(const AppendOnlyFile&) = delete;
  AppendOnlyFile& operator=(const AppendOnlyFile&) = delete;

  tov::platform::FileHandle handle;
  int64_t sizeAtOpen = 0;  // nothing below this offset is ever written
  int64_t position = 0;    // where the next write goes
  int64_t end = 0;         // the file's size as far as this output wrote it
  // Fault injection for the durability tests: when not negative, the file
  // holds at most this many bytes; a write that would go beyond stores the
  // part below the limit and then fails, as a write does when the disk
  // fills up. -1 (no limit) everywhere else.
  int64_t sizeLimit = -1;
};

// Opens utf8Path for appending, without creating it. False when it does not
// exist or cannot be opened for writing.
bool OpenAppendOnlyFile(AppendOnlyFile* file, const char* utf8Path) noexcept;

// The engine output over an open file (engine work: raises engine errors).
// The output does not own the file, which must outlive it.
fz_output* NewAppendOnlyOutput(fz_context* ctx, AppendOnlyFile* file);

// Cuts the file back to its size at opening, whatever was written (also
// when a failed write stored only part of its bytes). True when the file
// has that size again.
bool AbandonAppendedBytes(AppendOnlyFile* file) noexcept;

}  // namespace tov::engine

#endif
