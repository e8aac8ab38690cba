// SPDX-License-Identifier: AGPL-3.0-or-later
// The appearance of a highlighter stroke: its strokes as one path, stroked
// with a flat nib (butt caps, round joins) through a graphics state that
// multiplies (/BM /Multiply) at a constant opacity (/CA, /ca). One path
// means one shape: where a stroke crosses itself it is not laid twice, so
// it does not darken there; multiplying keeps the text under it as dark as
// it was.
#ifndef TOVPDF_ANNOT_MULTIPLY_APPEARANCE_H
#define TOVPDF_ANNOT_MULTIPLY_APPEARANCE_H

#include <mupdf/pdf.h>

#include "annot/stroke.h"

namespace tov::annot {

// Replaces annot's normal appearance (and its /Rect, which then holds the
// path with half the width around it) with the highlighter's; strokes in
// page space, colour of colourCount (0, 1, 3 or 4) components. Sets /CA and
// /ca of the annotation to opacity too, for readers that draw their own.
// Engine work (inside EngineTry).
void WriteMultiplyAppearance(fz_context* ctx, pdf_annot* annot, const InkStrokeList& strokes,
                             const float colour[4], int colourCount, float width, float opacity);

// Whether annot's normal appearance multiplies (one of its graphics states
// has /BM /Multiply): a highlighter stroke. Engine work.
bool HasMultiplyAppearance(fz_context* ctx, pdf_annot* annot);

}  // namespace tov::annot

#endif
