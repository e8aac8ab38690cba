// SPDX-License-Identifier: AGPL-3.0-or-later
// Erasing part of the page's ink strokes: the work behind
// ITovNotebook::EraseStrokes.
#ifndef TOVPDF_NOTEBOOK_PARTIAL_ERASE_H
#define TOVPDF_NOTEBOOK_PARTIAL_ERASE_H

#include <cstdint>

#include "notebook/stroke_cut.h"
#include "tovpdf/tovpdf_notes.h"

class CpdfPage;

namespace tov::notebook {

// Cuts every ink annotation of page that the eraser (IsUsableEraser)
// crosses, as EraseStrokes says: each one cut is removed and, when anything
// of it survives, written again as one new ink annotation whose paths are
// the surviving runs and the strokes the eraser missed. The number of
// annotations changed, and the change in *out when it is not null and the
// number is above 0; TOV_FAILED when the engine or memory failed (what was
// changed is taken back). Takes the document lock.
int32_t ErasePartially(CpdfPage& page, const Eraser& eraser, ITovNoteChange** out) noexcept;

}  // namespace tov::notebook

#endif
