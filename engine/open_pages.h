// SPDX-License-Identifier: AGPL-3.0-or-later
// Whether a document's page tree may be changed under the pages it has
// loaded.
//
// The engine keeps a list of the pages that are loaded (fz_document's
// `open`) and hands a loaded page out again for the same page number
// (fz_load_chapter_page). MuPDF 1.21 does not renumber that list when pages
// are inserted, deleted or moved, so a page loaded before such a change
// would be handed out for the wrong number afterwards, and a page object of
// the module that holds one would name the wrong page. The page operations
// therefore run only while no page is loaded.
//
// A document read progressively (linearized, with its page count from the
// linearization dictionary) keeps that count for ever (pdf_count_pages); it
// is not changed either.
#ifndef TOVPDF_ENGINE_OPEN_PAGES_H
#define TOVPDF_ENGINE_OPEN_PAGES_H

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace tov::engine {

// Purpose: whether doc has a loaded page (one held by anyone).
// Params:  the engine document, under its document lock.
bool HasLoadedPages(fz_context* ctx, fz_document* doc) noexcept;

// Purpose: whether the engine counts pdf's pages from its page tree (not
//          from a linearization dictionary).
bool CountsPagesFromTree(const pdf_document* pdf) noexcept;

}  // namespace tov::engine

#endif
