// SPDX-License-Identifier: AGPL-3.0-or-later
// The text under a text mark: the selection copy of each of its
// quadrilaterals, in the page's reading order, joined into one running text
// (lines by a space, a word hyphenated across lines whole again).
#ifndef TOVPDF_SUMMARY_MARKED_TEXT_H
#define TOVPDF_SUMMARY_MARKED_TEXT_H

#include <mupdf/fitz.h>

#include <vector>

#include "platform/utf.h"

namespace tov::summary {

// Purpose: the text under the quadrilaterals of one mark.
// Params:  text - the page's structured text (its owner's; no lock needed)
//          quads - the mark's quadrilaterals as their bounding boxes, page space
// Returns: for each box, the copy (CopyStextSelection) from the first to the
//          last character whose centre lies in it (from the middle of the
//          first's left edge to the middle of the last's right edge), the
//          copies ordered by their first characters' places in reading order
//          (boxes that hold no character are left out), joined by
//          JoinLines; a box whose last character is followed only by a
//          hyphen at its line's end counts as ending in that hyphen. Empty when nothing is under the mark. Throws
//          std::bad_alloc.
tov::platform::Utf16String MarkedText(fz_context* ctx, fz_stext_page* text, const std::vector<fz_rect>& quads);

// Purpose: lines of text as one running text.
// Returns: the lines (their own U+000A breaks count as line ends too), each
//          trimmed of spaces at its ends, empty ones left out, joined by one
//          space; a line that ends in a hyphen (-, U+00AD, U+2010, U+2011)
//          joins the next without its hyphen and without a space.
tov::platform::Utf16String JoinLines(const std::vector<tov::platform::Utf16String>& lines);

}  // namespace tov::summary

#endif
