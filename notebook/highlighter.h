// SPDX-License-Identifier: AGPL-3.0-or-later
// The highlighter pen: the work behind ITovNotebook::AddHighlighter.
#ifndef TOVPDF_NOTEBOOK_HIGHLIGHTER_H
#define TOVPDF_NOTEBOOK_HIGHLIGHTER_H

#include <cstdint>

#include "tovpdf/tovpdf_notes.h"

class CpdfPage;

namespace tov::notebook {

// The opacity of highlighter strokes at start.
constexpr float kDefaultHighlighterOpacity = 0.35f;

// Sets the opacity of the strokes drawn from now on; false (nothing
// changed) unless it is above 0 and at most 1.
bool SetHighlighterOpacity(float opacity) noexcept;
float HighlighterOpacity() noexcept;

// Writes one highlighter stroke on page as AddHighlighter says (arguments
// checked by the caller but for the points and width); its results.
int32_t AddHighlighterStroke(CpdfPage& page, const TovPoint* points, int32_t count, const int32_t* color,
                             float width, ITovNoteChange** out) noexcept;

}  // namespace tov::notebook

#endif
