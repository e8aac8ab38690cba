// The engine annotation that an annotation object mirrors, and undoing an
// engine annotation whose writing failed. (Creating one goes through
// engine/annotation_creation.h.)
#ifndef TOVPDF_ANNOT_ENGINE_ANNOTATION_H
#define TOVPDF_ANNOT_ENGINE_ANNOTATION_H

#include <mupdf/pdf.h>

#include "tovpdf/tovpdf.h"

class CpdfInkAnnot;
class CpdfStextAnnot;

namespace tov::annot {

// The module's ink object behind a (its ink view, when that is a
// CpdfInkAnnot), or null. A host's own implementation of the interfaces is
// never taken for one of the module's objects.
CpdfInkAnnot* ModuleInk(ITovAnnot* a) noexcept;
// The module's text-markup object behind a (its text-markup view, when that
// is a CpdfStextAnnot), or null.
CpdfStextAnnot* ModuleTextMark(ITovAnnot* a) noexcept;

// The engine annotation behind a; borrowed, owned by the engine page. Through
// the ink view (AsInk) for type TOV_ANNOT_INK, through the text-markup view
// (AsStext) for underline, strike-out and highlight; null for any other type,
// for a null a, and when the view or its engine annotation is missing.
// Calls no engine function and raises nothing. Objects that are not the
// module's own give null.
pdf_annot* EngineAnnotation(ITovAnnot* a);

// Makes the annotation object a stand-alone copy: it no longer points at an
// engine annotation (which was deleted, or whose engine page is gone), so
// EngineAnnotation answers null for it from now on. Nothing for other objects.
void ForgetEngineAnnotation(ITovAnnot* a) noexcept;

// Deletes annot, made by pdf_create_annot on page, from the page again (its
// entry in the page's /Annots goes, the engine page's list lets go of it) and
// drops the reference that pdf_create_annot handed out. For a writing that
// failed after the engine annotation was made: the page's annotations are
// then those it had before. Nothing for a null annot. Contains the engine's
// errors.
void DiscardCreatedAnnotation(fz_context* ctx, pdf_page* page, pdf_annot* annot) noexcept;

}  // namespace tov::annot

#endif
