// SPDX-License-Identifier: AGPL-3.0-or-later
// Creating an engine annotation without the engine's faults.
//
// The engine's pdf_create_annot of this version drops an uninitialised
// pointer when its inner step (pdf_create_annot_raw) raises, corrupting
// memory, and leaves what it made on the page when a later step does. For
// the kinds the module writes its steps are taken here one by one instead,
// with the clean-up. What makes
// the inner step raise on a bad page is refused first: a page object that
// is not a dictionary (a page-tree kid that refers to a missing object
// loads as such a page), a page /Annots that is present but not an array
// (after following a reference), and a cross-reference table that has no
// room for another object. Running out of memory in any step leaves the
// page's annotations as they were.
#ifndef TOVPDF_ENGINE_ANNOTATION_CREATION_H
#define TOVPDF_ENGINE_ANNOTATION_CREATION_H

#include <mupdf/pdf.h>

namespace tov::engine {

// pdf_create_annot, for engine work only (inside EngineTry): the same new
// annotation with the same defaults; ink, the text marks, sticky notes
// (with their pop-up) and text boxes made step by step (see above), other
// kinds by the engine's creation. Raises an engine
// error for a page that the engine's creation would fail on, and when a
// step fails, with nothing of those kinds left on the page. Returns
// the new annotation with the reference that pdf_create_annot hands out.
pdf_annot* CreateEngineAnnotation(fz_context* ctx, pdf_page* page, enum pdf_annot_type type);

}  // namespace tov::engine

#endif
