// SPDX-License-Identifier: AGPL-3.0-or-later
// Engine streams that read a file through a buffer which seeks can stay in.
//
// The engine's own file stream (fz_open_file) drops its 4 KB buffer and asks
// the system again on every seek, however near. The engine seeks a lot: to
// every object it loads, and its incremental writer checks that the target
// still starts with the document's bytes by comparing both files 256 bytes
// at a time, each step a seek on either stream. Through its own file stream
// that check cost two system calls and two 4 KB reads per 256 bytes, so every
// save took time in proportion to the whole file (about 20 ms per megabyte).
// These streams read 32 KB at a time at an explicit offset and serve a seek
// that lands inside what they hold from memory: a save after one stroke on a
// 311-page, 1.3 MB file went from 32 ms to 1.5 ms (0.5 ms on a one-page file).
//
// A file opened here may still be written by others: a save appends to the
// document's file while it is open. Bytes already read stay valid because
// saves only ever append (and a failed save cuts off only what it appended).
#ifndef TOVPDF_ENGINE_FILE_STREAM_H
#define TOVPDF_ENGINE_FILE_STREAM_H

#include <mupdf/fitz.h>

#include "platform/file_system.h"

namespace tov::engine {

// Opens the file at utf8Path for reading as an engine stream that owns it
// (dropping the stream closes the file). Engine work: raises an engine error
// when the file cannot be opened.
//   length: when not negative, the stream shows only the file's first
//           length bytes, as if the file ended there (the engine then reads
//           the revision that ends at that offset); -1 for the whole file.
//   header: when set, the stream shows "%PDF-" as the file's first five
//           bytes whatever they are. The engine reads nothing of a file whose
//           header it cannot recognise but repairs it at once, on every
//           opening, however sound the rest of the file is (other readers
//           take such a file with a warning); the document opens such a file
//           through this view when the view reads without repair. Offsets
//           stay as they are: only those five bytes differ.
fz_stream* OpenFileStream(fz_context* ctx, const char* utf8Path, int64_t length = -1,
                          bool header = false);

// True when the first five bytes of the file are not "%PDF-" (a file that
// cannot be read counts as intact).
bool HeaderDamaged(tov::platform::FileHandle file) noexcept;

// A stream over a file that is already open and stays the caller's: the
// stream never closes it and must be dropped before the file is closed.
// Engine work.
fz_stream* NewFileStreamOver(fz_context* ctx, tov::platform::FileHandle file);

// The file that stm reads when it is one of these streams; false (and
// nothing stored) for any other stream.
bool FileOfStream(fz_stream* stm, tov::platform::FileHandle* file) noexcept;

// The number of bytes that stm shows: its length limit, or the file's size
// when it shows the whole file. -1 for any other stream or when the size
// cannot be read.
int64_t LengthOfStream(fz_stream* stm) noexcept;

}  // namespace tov::engine

#endif
