// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfLassoChange: one change the lasso made of a page's notes
// (ITovNoteChange) when it changed typed notes (sticky notes, text boxes)
// as well as ink and text marks: what it removed and what it added of
// each, kept whole. The records, ids and names list the ink and marks
// first, then the typed notes, on both sides in the same order, so that
// removed i became added i. Undo and redo swap both parts; a part that
// fails takes the other back.
#ifndef TOVPDF_NOTEBOOK_CPDF_LASSO_CHANGE_H
#define TOVPDF_NOTEBOOK_CPDF_LASSO_CHANGE_H

#include <vector>

#include "notebook/lasso_class_names.h"
#include "notebook/note_change_base.h"
#include "notebook/saved_ink.h"
#include "notebook/typed_note.h"

// Both parts of one side of the change.
struct LassoSide {
  std::vector<tov::notebook::SavedInk> inks;
  std::vector<tov::notebook::TypedNote> typed;
};

class CpdfLassoChange : public tov::notebook::NoteChangeBase<CpdfLassoChange, &glszBNCpdfLassoChange> {
 public:
  // Throws std::bad_alloc.
  CpdfLassoChange(int32_t pageIndex, LassoSide removed, LassoSide added);

  // NoteChangeBase's swap: both parts of one side for the other's
  // (SwapLassoSides).
  bool Swap(CpdfAnnotManager& manager, bool undo);

 private:
  LassoSide removedNotes_;
  LassoSide addedNotes_;
};

namespace tov::notebook {

// Swaps out for in on the manager's page: the ink and marks of in written,
// then the typed part swapped whole, then the ink and marks of out taken
// off; a part that fails takes back what was done. False when either
// failed (the page as it was, as far as the engine lets). Throws
// std::bad_alloc. The caller holds the document lock.
bool SwapLassoSides(CpdfAnnotManager& manager, const LassoSide& out, const LassoSide& in);

}  // namespace tov::notebook

#endif
