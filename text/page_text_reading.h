// SPDX-License-Identifier: AGPL-3.0-or-later
// A page's text as the reader gives it: the structured text that search
// walks, the hits of a search in it, and the page's plain text. Each function
// is called with the page's document lock held (the engine page and its fonts
// are the document's), contains the engine's errors and returns plain results.
#ifndef TOVPDF_TEXT_PAGE_TEXT_READING_H
#define TOVPDF_TEXT_PAGE_TEXT_READING_H

#include <mupdf/fitz.h>

#include <cstdint>
#include <vector>

#include "platform/utf.h"
#include "tovpdf/tovpdf_reader.h"

namespace tov::text {

// The page as structured text the way the engine's own page search makes it
// (contents, annotations, widgets; hyphens at line ends joined). Null when
// the engine fails. The caller drops it (fz_drop_stext_page) and may search
// it without the document lock: structured text is its owner's alone.
fz_stext_page* SearchableText(fz_context* ctx, fz_page* page) noexcept;

// Every hit of needle (UTF-8, not empty) in text: the quads in order and the
// index of each hit's first quad. False when the engine failed. Throws
// std::bad_alloc (outside the engine work).
bool FindHits(fz_context* ctx, fz_stext_page* text, const char* needle, std::vector<TovQuad>* quads,
              std::vector<int32_t>* firsts);

// The page's text in reading order: every line followed by U+000A and every
// block by one more (the engine's plain-text form), characters outside the
// page's box left out. False when the engine failed. Throws std::bad_alloc.
bool ReadPlainText(fz_context* ctx, fz_page* page, tov::platform::Utf16String* out);

}  // namespace tov::text

#endif
