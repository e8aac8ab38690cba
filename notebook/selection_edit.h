// SPDX-License-Identifier: AGPL-3.0-or-later
// The work behind the lasso (TovSelectNotes and ITovNoteSelection):
// selecting what a closed polyline holds, and changing the selected notes
// together as one change.
#ifndef TOVPDF_NOTEBOOK_SELECTION_EDIT_H
#define TOVPDF_NOTEBOOK_SELECTION_EDIT_H

#include <cstdint>
#include <vector>

#include "notebook/lasso_area.h"
#include "notebook/selected_note.h"
#include "tovpdf/tovpdf_notes.h"

class CpdfPage;

namespace tov::notebook {

// What the page's manager lists inside area (the rule of tovpdf_notes.h),
// in list order, into *out, and the union of their rectangles into *bounds
// (untouched when nothing is selected). The number selected; TOV_FAILED
// (*out empty) when the engine or memory failed, also when a note could
// not be read: none is left out. Takes the document lock.
int32_t SelectInArea(CpdfPage& page, const LassoArea& area, std::vector<SelectedNote>* out,
                     StextRect* bounds) noexcept;

// One operation on a selection.
struct SelectionEdit {
  enum Kind { kMove, kScale, kColour, kWidth, kDelete };
  Kind kind = kMove;
  double dx = 0, dy = 0;                  // kMove
  double factor = 1, x = 0, y = 0;        // kScale: about (x, y)
  float colour[4] = {0, 0, 0, 0};         // kColour: components 0..1
  int32_t colourCount = 0;
  float width = 0;                        // kWidth
};

// Applies edit (arguments checked by the caller) to the notes of *notes on
// page as one change, as ITovNoteSelection says; *notes and *bounds then
// hold what the change wrote. Its results; TOV_E_INVALIDARG (nothing
// changed) when a coordinate would not be finite. Takes the document lock.
int32_t EditSelected(CpdfPage& page, std::vector<SelectedNote>* notes, StextRect* bounds,
                     const SelectionEdit& edit, ITovNoteChange** out) noexcept;

// Writes copies of notes (on page) onto target as ITovNoteSelection::CopyTo
// says; target is another page. Takes each document's lock in turn, never
// both.
int32_t CopySelected(CpdfPage& page, const std::vector<SelectedNote>& notes, CpdfPage& target,
                     ITovNoteChange** out) noexcept;

}  // namespace tov::notebook

#endif
