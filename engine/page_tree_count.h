// SPDX-License-Identifier: AGPL-3.0-or-later
// The number of pages that a PDF's page tree really holds.
//
// MuPDF 1.21 takes a document's page count from the root node's /Count alone
// (pdf_count_pages) and truncates it to an int: a file of one page that
// claims /Count 9999999999 has 1,410,065,407 pages for the engine, and every
// loop over the pages (the export, a host listing page sizes) runs for hours
// on lookups that fail. mutool and pdfinfo report the claim as well.
//
// HeldPageCount walks the tree through /Kids and counts what it lists,
// without loading any page's contents. Reading every page object of a large
// book costs ten times its opening, so a node whose /Count equals the length
// of its /Kids is taken at its word (every well-made tree's lowest nodes, and
// the flat trees that most writers make); any other node is counted kid by
// kid, classified as the engine's lookup classifies it (pdf-page.c,
// pdf_lookup_page_loc_imp). A node met again below itself (a loop) adds
// nothing, as the engine's lookup refuses it; a node shared by two parents
// is counted once and added for each; a tree deeper than kMaxPageTreeDepth
// adds nothing below that depth.
#ifndef TOVPDF_ENGINE_PAGE_TREE_COUNT_H
#define TOVPDF_ENGINE_PAGE_TREE_COUNT_H

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace tov::engine {

// Deeper than any page tree a writer makes (a binary tree of this depth
// would hold more pages than an int counts).
constexpr int kMaxPageTreeDepth = 64;

// The pages that doc's page tree holds, at most INT_MAX; -1 for a document
// that is not a PDF, has no tree, or whose tree the engine cannot read
// through (its error is contained).
int HeldPageCount(fz_context* ctx, fz_document* doc) noexcept;

// The page count to use for a document whose engine count is engineCount:
// the pages the tree holds where it holds fewer than the engine counts, the
// engine's count otherwise (pages beyond the root's /Count are out of the
// engine's reach: fz_load_page refuses their numbers, and no other reader
// shows them). A tree that cannot be counted leaves engineCount.
int CheckedPageCount(fz_context* ctx, fz_document* doc, int engineCount) noexcept;

}  // namespace tov::engine

#endif
