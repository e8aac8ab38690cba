// SPDX-License-Identifier: AGPL-3.0-or-later
// Joining words hyphenated across lines in structured text, as the engine's
// own page search sees them, without the engine's leak.
//
// The engine's FZ_STEXT_DEHYPHENATE (which its page search, fz_search_page,
// uses) removes a line's trailing hyphen when the next character starts a
// new line of the same block, and puts that character and the rest on the
// hyphen's line. In 1.21 the removal unlinks the hyphen's character without
// dropping the font reference it holds (stext-device.c, remove_last_char),
// so every font that set a hyphen at a line's end is never freed: a reader
// that searches a book leaks its fonts, embedded font files included.
//
// DehyphenateLines makes the same joins on structured text made without the
// flag: where a line ends in a hyphen (hyphen-minus, soft hyphen, U+2010,
// U+2011) and the next line of the same block follows it, the hyphen goes
// (its font reference dropped) and the next line's characters move onto it.
#ifndef TOVPDF_TEXT_STEXT_DEHYPHENATE_H
#define TOVPDF_TEXT_STEXT_DEHYPHENATE_H

#include <mupdf/fitz.h>

namespace tov::text {

// Never raises: it only relinks the structured text's own nodes.
void DehyphenateLines(fz_context* ctx, fz_stext_page* text) noexcept;

}  // namespace tov::text

#endif
