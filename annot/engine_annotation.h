// The engine annotation that an annotation object mirrors.
#ifndef TOVPDF_ANNOT_ENGINE_ANNOTATION_H
#define TOVPDF_ANNOT_ENGINE_ANNOTATION_H

#include <mupdf/pdf.h>

#include "tovpdf/tovpdf.h"

namespace tov::annot {

// The engine annotation behind a; borrowed, owned by the engine page. Through
// the ink view (AsInk) for type TOV_ANNOT_INK, through the text-markup view
// (AsStext) for underline, strike-out and highlight; null for any other type,
// for a null a, and when the view or its engine annotation is missing.
// Calls no engine function and raises nothing.
pdf_annot* EngineAnnotation(ITovAnnot* a);

}  // namespace tov::annot

#endif
