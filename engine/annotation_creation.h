// SPDX-License-Identifier: AGPL-3.0-or-later
// Creating an engine annotation without the engine's fault on a bad page.
//
// The engine's pdf_create_annot of this version drops an uninitialised
// pointer when its inner step (pdf_create_annot_raw) raises, corrupting
// memory. What makes that step raise is refused here first: a page object
// that is not a dictionary (a page-tree kid that refers to a missing object
// loads as such a page), a page /Annots that is present but not an array
// (after following a reference), and a cross-reference table that has no
// room for another object. Only running out of memory inside the engine's
// step is left, which no check can rule out.
#ifndef TOVPDF_ENGINE_ANNOTATION_CREATION_H
#define TOVPDF_ENGINE_ANNOTATION_CREATION_H

#include <mupdf/pdf.h>

namespace tov::engine {

// pdf_create_annot, for engine work only (inside EngineTry): raises an
// engine error instead for a page that the engine's creation would fail on
// (see above). Returns the new annotation with the reference that
// pdf_create_annot hands out.
pdf_annot* CreateEngineAnnotation(fz_context* ctx, pdf_page* page, enum pdf_annot_type type);

}  // namespace tov::engine

#endif
