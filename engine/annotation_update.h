// SPDX-License-Identifier: AGPL-3.0-or-later
// Building the appearance that a change of one annotation asked for,
// without visiting every other annotation of the page.
//
// The engine's pdf_update_annot (MuPDF 1.21) builds appearances for the
// whole document at once: whenever any annotation asked for a new one, it
// walks every annotation and widget of every open page, twice, and checks
// each (its subtype, its appearance dictionary, whether it is dirty). On a
// page that holds a thousand strokes one more stroke then costs ten times
// what it costs on an empty page, nearly all of it in that walk.
//
// When nothing else waited for an appearance before the change began (no
// annotation had asked for one, and no appearance exists only for display,
// in the engine's local cross-reference table, that building a stored one
// would throw away), the walk can only build the changed annotation's own.
// Then the page's lists are narrowed to that annotation (and the ones after
// it) for the length of the engine's call, and restored afterwards, also
// when the call raises; the engine does the same work on the same
// annotation and leaves the same document. Otherwise the engine's own call
// runs unchanged.
#ifndef TOVPDF_ENGINE_ANNOTATION_UPDATE_H
#define TOVPDF_ENGINE_ANNOTATION_UPDATE_H

#include <mupdf/pdf.h>

namespace tov::engine {

// Whether no appearance waits to be built in pdf (see above): taken before
// a change, it tells UpdateAnnotation whether it may narrow the walk.
bool AppearancesSettled(const pdf_document* pdf) noexcept;

// pdf_update_annot(ctx, annot) for annot on page, changed since a moment at
// which AppearancesSettled was settledBefore. Engine work (inside
// EngineTry): raises what the engine raises, with the page's lists as they
// were. Returns the engine call's result.
int UpdateAnnotation(fz_context* ctx, pdf_page* page, pdf_annot* annot, bool settledBefore);

}  // namespace tov::engine

#endif
