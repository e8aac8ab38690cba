// SPDX-License-Identifier: AGPL-3.0-or-later
// Reading one picture file whole.
#ifndef TOVPDF_CREATE_PICTURE_FILE_H
#define TOVPDF_CREATE_PICTURE_FILE_H

#include <mupdf/fitz.h>

#include "platform/folder.h"

namespace tov::create {

// Purpose: reads a whole picture file; only inside engine work. The file is
//          opened without waiting and read through that one descriptor only
//          when it is a regular file and, when expected is given, still the
//          file it was (the same file, size and last write: for an entry of
//          the folder scan, the file the scan found). The buffer serves one
//          file after another, so that reading many files does not ask the
//          system for fresh memory each time.
// Params:  utf8Path - the file.
//          expected - when given, the facts the file must still have.
//          reuse - the caller's buffer: the file goes into it when the
//          caller holds its only reference; otherwise (or when *reuse is
//          null) into a new buffer, which then replaces the caller's.
//          facts - receives the facts of the file that was read.
//          doing - leads the error messages ("skipping", ...);
//          changedSince - ends the one for a file whose facts differ
//          from expected ("it changed after it was <listed>").
// Returns: a new reference to *reuse, holding the whole file. Raises an
//          engine error, which names the file, when it is gone, has become a
//          folder, pipe, device or socket, changed, or cannot be read.
fz_buffer* ReadPictureFileInto(fz_context* ctx, const char* utf8Path, const tov::platform::FileFacts* expected,
                               fz_buffer** reuse, tov::platform::FileFacts* facts, const char* doing,
                               const char* changedSince);

}  // namespace tov::create

#endif
