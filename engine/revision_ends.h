// SPDX-License-Identifier: AGPL-3.0-or-later
// Where the revisions of a PDF file end.
//
// Every save appends one update that ends with "startxref", the offset of
// its cross-reference section and "%%EOF". A save that was cut short (the
// disk filled, the power or the process went) leaves a torn update behind
// the last complete one: bytes that belong to no revision. These functions
// find the offsets just past each "%%EOF" mark that follows a "startxref",
// so that the document can be opened as the file was when that revision
// was complete.
#ifndef TOVPDF_ENGINE_REVISION_ENDS_H
#define TOVPDF_ENGINE_REVISION_ENDS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/file_system.h"

namespace tov::engine {

// The revision ends in bytes [0, n) of a file: for every "%%EOF" that has
// "startxref" in the 64 bytes before it, the offset just past the mark and
// the one end-of-line after it (CR, LF or CR LF) when there is one. Newest
// (highest) first, at most maxCount of them.
std::vector<int64_t> RevisionEndsIn(const unsigned char* data, std::size_t n,
                                    std::size_t maxCount);

// The same for an open file of the given size, read from its end backwards
// in pieces, so that only as much of the file is read as it takes to find
// maxCount ends. Ends at or beyond `below` are left out. Empty when the
// file cannot be read.
std::vector<int64_t> RevisionEndsOf(tov::platform::FileHandle file, int64_t size, int64_t below,
                                    std::size_t maxCount);

// The offset that the last "startxref" of bytes [0, n) names (the tail of a
// file); -1 when there is none or it is not a number.
int64_t LastStartXrefIn(const unsigned char* data, std::size_t n);

}  // namespace tov::engine

#endif
