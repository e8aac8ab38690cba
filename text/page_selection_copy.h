// SPDX-License-Identifier: AGPL-3.0-or-later
// Copying the text between two points straight from a page: the page is run
// afresh into structured text of the call's own, the selection copied out as
// UTF-16 and cut to the caller's buffer.
#ifndef TOVPDF_TEXT_PAGE_SELECTION_COPY_H
#define TOVPDF_TEXT_PAGE_SELECTION_COPY_H

#include <mupdf/fitz.h>

#include <cstdint>

#include "engine/engine_handle.h"
#include "tovpdf/tovpdf.h"

// Copies the text of page (an engine page of engine's document) inside r
// into dst (dstSize units, at least 1), terminated, cut at a character
// boundary when it does not fit. Takes the document lock for the run and the
// copy. 1 when copied; 0 when there is no engine context or the engine
// fails. Throws std::bad_alloc.
int32_t CopyPageSelection(const tov::engine::EngineHandle& engine, fz_page* page,
                          const StextRect& r, tovchar_t* dst, int32_t dstSize);

#endif
