// SPDX-License-Identifier: AGPL-3.0-or-later
// The engine work behind the page reader: its links and its drawing with
// every annotation. Each function is called with the page's
// document lock held (the engine page and its fonts are the document's),
// contains the engine's errors and returns plain results.
#ifndef TOVPDF_READER_PAGE_ENGINE_WORK_H
#define TOVPDF_READER_PAGE_ENGINE_WORK_H

#include <mupdf/fitz.h>

#include <vector>

#include "object/cmm_lock.h"
#include "platform/utf.h"
#include "reader/cpdf_link_list.h"
#include "tovpdf/tovpdf_reader.h"

namespace tov::reader {

// The page's links in the engine's order, targets resolved in doc. False
// when the engine failed. Throws std::bad_alloc.
bool ReadPageLinks(fz_context* ctx, fz_document* doc, fz_page* page, std::vector<LinkEntry>* out);

// Draws the page at zoom into a new pixmap as Render lays it out and draws
// it (the module's BGR with alpha, the page's box rounded out, origin at the
// box's corner; on white every alpha 255): the recorded contents (or,
// without them, nothing) in bands on the render threads, then every
// annotation, then the widgets when asked. Only the recording of the
// annotations holds lock (the document's; null: none). Null when the pixmap
// cannot be made; an error after that keeps what was drawn.
fz_pixmap* DrawWithAnnotations(fz_context* ctx, fz_colorspace* bgr, fz_page* page,
                               fz_display_list* contents, fz_rect bounds, float zoom, bool white,
                               bool widgets, cmmLock* lock) noexcept;

}  // namespace tov::reader

#endif
