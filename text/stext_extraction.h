// SPDX-License-Identifier: AGPL-3.0-or-later
// A page's text as the engine's structured text.
#ifndef TOVPDF_TEXT_STEXT_EXTRACTION_H
#define TOVPDF_TEXT_STEXT_EXTRACTION_H

#include <mupdf/fitz.h>

// Runs the page's contents, then its annotations, then its form widgets, in
// page space (identity matrix), into new structured text made without options
// (no ligatures or whitespace kept, no images). Its media box is the page's
// bounds; with a null page it is the empty rectangle and the text is empty.
//
// Returns 0 and the new text in *out (the caller drops it with
// fz_drop_stext_page), or the engine's error code with *out null. Errors that
// the interpreter merely counts (a damaged content stream, a bad operator)
// leave the text of whatever could be read; an error that the engine raises
// (memory, an aborted run) fails the whole extraction.
//
// Engine work on the page's document: the caller holds the document lock.
// Makes no C++ object and throws nothing.
int ExtractStructuredText(fz_context* ctx, fz_page* page, fz_stext_page** out) noexcept;

// The same text from a page whose contents are recorded already: contents
// (the page's own contents recorded in page space, null: none) replayed into
// the structured-text device, then the page's annotations and form widgets
// run as above, into text whose media box is bounds. The characters, their
// quads and their order are those ExtractStructuredText gives, without
// interpreting the contents again. Results and locking as above.
int ExtractStructuredTextFromList(fz_context* ctx, fz_display_list* contents, fz_page* page, fz_rect bounds,
                                  fz_stext_page** out) noexcept;

// Drops text (null is fine). Dropping releases the fonts of its characters,
// which belong to the engine document: the caller holds the document lock.
void DropStructuredText(fz_context* ctx, fz_stext_page* text) noexcept;

#endif
