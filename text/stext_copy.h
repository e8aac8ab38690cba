// SPDX-License-Identifier: AGPL-3.0-or-later
// Copying the text between two points out of structured text.
#ifndef TOVPDF_TEXT_STEXT_COPY_H
#define TOVPDF_TEXT_STEXT_COPY_H

#include <mupdf/fitz.h>

#include <cstdint>

#include "object/holders.h"
#include "tovpdf/tovpdf.h"

// The characters of text between r's start point (left, top) and end point
// (right, bottom), as UTF-16 in out (length in *units): lines separated by one
// U+000A, control characters as U+FFFD. True when the engine gave a text
// (possibly empty), false when it gave none or raised an error (out empty,
// *units 0).
//
// Reads only the structured text itself, which is the caller's own: no lock is
// needed. Throws std::bad_alloc when memory runs out (never from inside the
// engine work).
bool CopyStextSelection(fz_context* ctx, fz_stext_page* text, const StextRect& r,
                        cmmDeletePtr<tovchar_t>& out, int32_t* units);

#endif
