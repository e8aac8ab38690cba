// SPDX-License-Identifier: AGPL-3.0-or-later
// The memory that a display list holds, estimated from one replay: for the
// page preparation (document/page_preparation.h), whose budget counts the
// recorded contents of the pages it keeps beside their drawing.
//
// What counts: a node for every command as the list device stores it (the
// command with its rectangle, matrix, colour and references), the packed
// paths, the text objects (spans and glyphs), the stroke states, and the
// pictures and shadings the list keeps alive, each once however often it is
// drawn. Fonts and what the engine caches are not counted: the document and
// the store hold those, with or without the list.
#ifndef TOVPDF_PAGE_LIST_BYTES_H
#define TOVPDF_PAGE_LIST_BYTES_H

#include <mupdf/fitz.h>

#include <cstddef>

namespace tov::page {

// What a command costs in the list beside what it refers to: the node, its
// rectangle and matrix, a colour and the pointers it keeps.
constexpr size_t kListNodeBytes = 32;

// Purpose: the bytes list holds (see above).
// Returns: 0 for a null list; for a list that cannot be replayed to its end,
//          what the part that replayed holds. Never throws.
size_t ListBytes(fz_context* ctx, fz_display_list* list) noexcept;

}  // namespace tov::page

#endif
