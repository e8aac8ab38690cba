// SPDX-License-Identifier: AGPL-3.0-or-later
// The appearance of a text box: its text wrapped at the box's width (at
// spaces, or within a word longer than a line), lines at 1.2 times the font
// size from the top, what does not fit cut off at the bottom, inside a
// border of the text's colour.
//
// Latin-1 text is text in the standard Helvetica (WinAnsi codes, which
// every reader has), so that it stays text to readers that extract it.
// Every other character is drawn as the outline of its glyph in the font
// that the engine's fallback lookup finds for it (the system's fonts, see
// engine/system_fonts.h), filled in the text's colour: nothing is embedded
// and no reader needs the font. A character no font has is left out.
#ifndef TOVPDF_NOTEBOOK_TEXT_BOX_APPEARANCE_H
#define TOVPDF_NOTEBOOK_TEXT_BOX_APPEARANCE_H

#include <mupdf/pdf.h>

#include "notebook/typed_note.h"

namespace tov::notebook {

// Replaces annot's normal appearance with the one of note (a text box;
// its rectangle, contents, font size, colour and border) and sets /Rect to
// note's rectangle. False when the engine failed (annot may then have lost
// its appearance). Throws std::bad_alloc. The caller holds the document
// lock.
bool WriteTextBoxAppearance(fz_context* ctx, pdf_annot* annot, const TypedNote& note);

}  // namespace tov::notebook

#endif
