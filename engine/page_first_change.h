// SPDX-License-Identifier: AGPL-3.0-or-later
// The first change of a page object since the last save, at a cost that
// does not grow with the page's annotations.
//
// Before an object read from an older cross-reference section is first
// changed, the engine moves it into the newest (incremental) section
// (pdf_xref_ensure_incremental_object, MuPDF 1.21 pdf-xref.c): the object
// itself goes to the new entry, and the older entry keeps a deep copy of it,
// the version before the change. A page's /Annots is mostly a direct array
// that names every annotation of the page, so the first annotation added or
// removed after a save copied every reference of that array: on a page of
// 1,000 pen strokes more than half of what adding one cost.
//
// MovePageForChange makes that move itself, the same way, but the older
// entry's copy shares the page's direct /Annots array with the moved object
// instead of copying it (every other entry is deep-copied as the engine
// does); the module's creation and deletion of annotations call it first.
// Nothing the module does reads an older section's objects (those
// are only read when looking at an earlier revision: signature checks and
// version browsing, which the module does not use), and the shared array
// stays a valid object there, owned by references as any other; the next
// save writes the page as before, its /Annots included. Documents the engine
// journals, or reads at an earlier revision, and pages without a direct
// /Annots array are left to the engine's own move.
#ifndef TOVPDF_ENGINE_PAGE_FIRST_CHANGE_H
#define TOVPDF_ENGINE_PAGE_FIRST_CHANGE_H

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace tov::engine {

// Purpose: moves the page's object into the document's incremental section
//          (see above) when it is not there yet; does nothing otherwise.
// Params:  page - an engine page of a PDF document.
// Throws:  engine errors (inside an engine try; memory running out) with
//          the page object where it was and the older entry untouched.
void MovePageForChange(fz_context* ctx, pdf_page* page);

// Purpose: MovePageForChange for the steps that change a page's /Annots:
//          raises nothing; when the move fails (memory short), the page
//          stays where it was and the engine's own move follows as before.
void PreparePageForChange(fz_context* ctx, pdf_page* page) noexcept;

}  // namespace tov::engine

#endif
