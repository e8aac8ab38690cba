// SPDX-License-Identifier: AGPL-3.0-or-later
// Deflating a stream's bytes for a PDF (/FlateDecode), with zlib's memory
// taken from the engine's allocator.
#ifndef TOVPDF_CREATE_DEFLATED_BUFFER_H
#define TOVPDF_CREATE_DEFLATED_BUFFER_H

#include <mupdf/fitz.h>

#include <cstddef>

namespace tov::create {

// Purpose: the zlib stream of size bytes at data, at zlib's default level
//          (as the engine's writer deflates); only inside engine work.
// Returns: a new buffer. Raises FZ_ERROR_MEMORY when memory runs out,
//          also inside zlib (the engine's own deflating says only that
//          zlib failed), and a plain engine error when zlib fails otherwise.
fz_buffer* DeflatedBuffer(fz_context* ctx, const unsigned char* data, std::size_t size);

}  // namespace tov::create

#endif
