// SPDX-License-Identifier: AGPL-3.0-or-later
// Copying a UTF-16 text into a host's buffer that may be too small for it.
#ifndef TOVPDF_TEXT_COPY_WIDE_CUT_H
#define TOVPDF_TEXT_COPY_WIDE_CUT_H

#include <cstdint>

#include "tovpdf/tovpdf.h"

// Copies as much of src (`units` long) as fits into dst (dstSize units,
// terminator included) and terminates it. A text that does not fit is cut
// after a whole character: never between the two halves of a surrogate pair.
// Writes nothing at all when dst is null or dstSize is 0 or less. A null src
// counts as empty. Returns the number of units copied (terminator not counted).
int32_t CopyWideCut(tovchar_t* dst, int32_t dstSize, const tovchar_t* src, int32_t units) noexcept;

#endif
