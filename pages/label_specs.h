// SPDX-License-Identifier: AGPL-3.0-or-later
// Page labels that stay on their pages when pages are inserted, deleted or
// moved.
//
// A label range gives its pages numbers counted from its first page, so a
// change of the page order would renumber every page after it. Instead each
// page's label is taken apart into its own spec (style, prefix, number),
// the specs are reordered with the pages, and the ranges are written anew
// from them: a range starts wherever a page does not continue the one
// before it (same style and prefix, the next number; for a style without
// numbers the same prefix). So every page keeps exactly the label it had,
// in as few ranges as that takes.
#ifndef TOVPDF_PAGES_LABEL_SPECS_H
#define TOVPDF_PAGES_LABEL_SPECS_H

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdint>
#include <vector>

#include "platform/utf.h"
#include "reader/page_labels.h"

namespace tov::pages {

struct LabelSpec {
  char style = 'D';  // as LabelRange::style
  tov::platform::Utf16String prefix;
  int64_t number = 1;  // the page's number within its style (unused without one)
};

// Purpose: each page's label spec.
// Params:  ranges: the document's ranges (reader/page_labels.h), not empty;
//          pageCount: the document's pages.
// Returns: pageCount specs; a page before the first range gets its page
//          number (as its label reads). Throws std::bad_alloc.
std::vector<LabelSpec> SpecsOf(const std::vector<tov::reader::LabelRange>& ranges, int32_t pageCount);

// Purpose: the spec of a page inserted between two others.
// Params:  before: the label of the page before (null: it goes first);
//          after: the label of the page after (used when before is null).
// Returns: a spec without numbers whose label is before's label with "+"
//          (or after's with "-"). Throws std::bad_alloc.
LabelSpec InsertedSpec(const tov::platform::Utf16String* before, const tov::platform::Utf16String& after);

// Purpose: the label a spec gives.
tov::platform::Utf16String LabelOf(const LabelSpec& spec);

// Purpose: replaces the document's /PageLabels by ranges that give each
//          page the label of its spec.
// Params:  ctx, pdf: the host's engine document (caller holds its lock);
//          specs: one per page, in page order.
// Returns: 0, or the engine's error code (the catalog unchanged then).
//          Throws std::bad_alloc (before any engine work).
int WriteLabels(fz_context* ctx, pdf_document* pdf, const std::vector<LabelSpec>& specs);

}  // namespace tov::pages

#endif
