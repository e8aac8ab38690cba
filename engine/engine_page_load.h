// SPDX-License-Identifier: AGPL-3.0-or-later
// Loading an engine page safely on a malformed page tree.
//
// MuPDF 1.21 finds page n by walking down the page tree (pdf_lookup_page_loc)
// and notices a loop only through indirect objects. A page-tree node written
// directly inside an array that the walk reaches again (in the smallest case,
// a node whose /Kids is the very array it stands in) sends the lookup round
// for ever, its list of visited nodes growing until memory runs out: a
// crafted file would freeze the reader on that page. mutool hangs on it too.
//
// LoadEnginePage takes the lookup's steps itself first, without loading
// anything, and refuses the page when they pass through more page-tree nodes
// written in place than a page tree can have (page-tree nodes are indirect
// objects; a file that nests them directly at all is already malformed).
#ifndef TOVPDF_ENGINE_ENGINE_PAGE_LOAD_H
#define TOVPDF_ENGINE_ENGINE_PAGE_LOAD_H

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace tov::engine {

// Direct (not indirect) page-tree nodes that a lookup may pass through.
constexpr int kMaxDirectPageTreeNodes = 64;

// True unless the engine's lookup of page `index` would never end. Reads
// the page tree only (engine work: raises the engine's errors). True also
// where the engine does not walk the tree: documents that are not PDF, a
// page map already built, a file still arriving.
bool EngineLookupOfPageEnds(fz_context* ctx, fz_document* doc, int index);

// fz_load_page after that check: an engine error instead of a lookup that
// never ends. Engine work.
fz_page* LoadEnginePage(fz_context* ctx, fz_document* doc, int index);

}  // namespace tov::engine

#endif
