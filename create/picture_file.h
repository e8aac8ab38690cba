// SPDX-License-Identifier: AGPL-3.0-or-later
// Reading one picture file of a folder scan.
#ifndef TOVPDF_CREATE_PICTURE_FILE_H
#define TOVPDF_CREATE_PICTURE_FILE_H

#include <mupdf/fitz.h>

#include "create/image_entry.h"

namespace tov::create {

// The whole file of the entry as a new engine buffer; only inside engine
// work. The file is opened without waiting and read through that one
// descriptor only when it is a regular file and, for an entry of the
// folder scan, still the file the scan found (the same file, size and last
// write). Raises an engine error, which names the file, when it is gone,
// has become a folder, pipe, device or socket, changed since the scan, or
// cannot be read.
fz_buffer* ReadPictureFile(fz_context* ctx, const ImageEntry& entry);

}  // namespace tov::create

#endif
