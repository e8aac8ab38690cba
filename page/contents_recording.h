// SPDX-License-Identifier: AGPL-3.0-or-later
// Recording a page's own contents into the display list that every drawing
// of the page replays, and finding out on the way whether drawing them can
// lower alpha (page/alpha_probe.h) and whether they paint colour
// (page/colour_probe.h), so that no replay of the list is spent on those
// questions.
#ifndef TOVPDF_PAGE_CONTENTS_RECORDING_H
#define TOVPDF_PAGE_CONTENTS_RECORDING_H

#include <mupdf/fitz.h>

#include <cstdint>

namespace tov::page {

struct RecordedContents {
  fz_rect bounds = {0, 0, 100, 100};  // fz_bound_page of the page; this until it is bounded
  fz_display_list* list = nullptr;   // owned by the caller; null when none could be made
  int8_t canLowerAlpha = -1;         // 1 or 0 once the contents were read to the end; -1 otherwise
  int8_t paintsColour = -1;          // page/colour_probe.h; likewise
};

// Purpose: bounds the engine page and records its contents (identity
//          transform) into a new list, beside probes of their alpha and
//          their colour.
// Params:  page: the engine page; cookie: the engine's progress record
//          (its abort field stops the interpretation, which then keeps what
//          it recorded); out: receives what was made, also on failure.
// Returns: 0 when the contents were read through, else the engine's error
//          code (out->list then holds what was recorded before the error,
//          and out->canLowerAlpha and out->paintsColour stay -1). Never
//          throws.
int RecordContents(fz_context* ctx, fz_page* page, fz_cookie* cookie, RecordedContents* out) noexcept;

}  // namespace tov::page

#endif
