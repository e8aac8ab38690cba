// SPDX-License-Identifier: AGPL-3.0-or-later
// The page-tree changes of the page operations, on the host's engine
// document (the caller holds its document lock).
//
// Pages are moved as page objects: whatever leads to a page (outline
// entries, links, named destinations) leads to the object, so it follows
// its page. A page that leaves its place first gets the attributes it
// inherited from the tree (resources, boxes, rotation) into its own
// dictionary, so it shows the same under any parent. A deleted page's
// object stays in the document (unreferenced by the tree) for undo.
//
// Each function is one engine step: 0 when it ran through, otherwise the
// engine's error code. A step that fails may leave the tree changed half-way
// (a page in a node's /Kids whose /Count was not raised, a page taken out and
// not put back): the caller keeps a PageTreeSnapshot first and puts it back.
#ifndef TOVPDF_PAGES_PAGE_TREE_EDITS_H
#define TOVPDF_PAGES_PAGE_TREE_EDITS_H

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdint>
#include <string>

namespace tov::pages {

// Purpose: the size of page `index` as shown (its crop box, turned by its
//          rotation), in points.
int ShownPageSize(fz_context* ctx, pdf_document* pdf, int index, float* width, float* height) noexcept;

// Purpose: the object number of page `index`.
int PageObjectNumber(fz_context* ctx, pdf_document* pdf, int index, int* number) noexcept;

// Purpose: makes a page of width x height points (no rotation, empty
//          resources) with contents (none when empty) and inserts it so
//          that it becomes page `at`.
// Returns: see the file's head; *number gets the new page's object number.
int InsertNewPage(fz_context* ctx, pdf_document* pdf, int at, float width, float height,
                  const std::string& contents, int* number) noexcept;

// Purpose: takes page `at` out of the tree (its object stays).
// Returns: see the file's head; *number gets its object number.
int RemovePage(fz_context* ctx, pdf_document* pdf, int at, int* number) noexcept;

// Purpose: puts the page object `number` back into the tree as page `at`.
int InsertPageObject(fz_context* ctx, pdf_document* pdf, int at, int number) noexcept;

// Purpose: moves page `from` so that it becomes page `to`.
int MovePage(fz_context* ctx, pdf_document* pdf, int from, int to) noexcept;

// Purpose: inserts a copy of page `index` as page index + 1: its
//          dictionary copied (contents and resources shared), its links
//          copied and, with annotations, its other annotations too (form
//          fields and pop-up windows never), each copy with a name (/NM)
//          of its own and replies (/IRT) leading to the copies.
// Returns: see the file's head; *number gets the copy's object number.
int DuplicatePage(fz_context* ctx, pdf_document* pdf, int index, bool annotations, int* number) noexcept;

}  // namespace tov::pages

#endif
