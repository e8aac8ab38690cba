// SPDX-License-Identifier: AGPL-3.0-or-later
// Page labels that stay on their pages when pages are inserted, deleted or
// moved.
//
// A label range gives its pages numbers counted from its first page, so a
// change of the page order would renumber every page after it. Instead each
// page's label is taken apart into its parts (style, prefix, number),
// the parts are reordered with the pages, and the ranges are written anew
// from them: a range starts wherever a page does not continue the one
// before it (same style and prefix, the next number; for a style without
// numbers the same prefix). So every page keeps exactly the label it had,
// in as few ranges as that takes.
#ifndef TOVPDF_PAGES_PAGE_LABEL_PARTS_H
#define TOVPDF_PAGES_PAGE_LABEL_PARTS_H

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdint>
#include <vector>

#include "platform/utf.h"
#include "reader/page_labels.h"

namespace tov::pages {

struct LabelParts {
  char style = 'D';  // as LabelRange::style
  tov::platform::Utf16String prefix;
  int64_t number = 1;  // the page's number within its style (unused without one)
};

// Purpose: the parts of each page's label.
// Params:  ranges: the document's ranges (reader/page_labels.h), not empty;
//          pageCount: the document's pages.
// Returns: pageCount parts; a page before the first range gets its page
//          number (as its label reads). Throws std::bad_alloc.
std::vector<LabelParts> PartsOf(const std::vector<tov::reader::LabelRange>& ranges, int32_t pageCount);

// Purpose: the label parts of a page inserted between two others.
// Params:  before: the label of the page before (null: it goes first);
//          after: the label of the page after (used when before is null).
// Returns: parts without numbers whose label is before's label with "+"
//          (or after's with "-"). Throws std::bad_alloc.
LabelParts InsertedParts(const tov::platform::Utf16String* before, const tov::platform::Utf16String& after);

// Purpose: the label that parts give.
tov::platform::Utf16String LabelOf(const LabelParts& pagePart);

// Purpose: replaces the document's /PageLabels by ranges that give each
//          page the label of its parts.
// Params:  ctx, pdf: the host's engine document (caller holds its lock);
//          pageParts: the label parts of each page, in page order.
// Returns: 0, or the engine's error code (the catalog unchanged then).
//          Throws std::bad_alloc (before any engine work).
int WriteLabels(fz_context* ctx, pdf_document* pdf, const std::vector<LabelParts>& pageParts);

}  // namespace tov::pages

#endif
