// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/cpdf_lasso_change.h"

#include <new>

#include "notebook/cpdf_note_change.h"
#include "notebook/cpdf_typed_note_change.h"

namespace tov::notebook {

bool SwapLassoSides(CpdfAnnotManager& manager, const LassoSide& out, const LassoSide& in) {
  // The typed part runs whole between the writing of the ink part and the
  // taking off of what it replaces: a typed part that fails leaves only
  // the ink written to take off again.
  bool typedSwapped = false;
  const bool done = SwapInk(manager, out.inks, in.inks, nullptr, [&](const std::vector<ITovAnnot*>&) {
    typedSwapped = SwapTypedNotes(manager, out.typed, in.typed);
    return typedSwapped;
  });
  if (!done && typedSwapped) {
    try {
      SwapTypedNotes(manager, in.typed, out.typed);
    } catch (const std::bad_alloc&) {
    }
  }
  return done;
}

}  // namespace tov::notebook

namespace {

// Lists the ink and marks of notes, then its typed notes.
void List(const LassoSide& notes, tov::notebook::ChangeListing* listing) {
  for (const tov::notebook::SavedInk& ink : notes.inks) listing->Add(ink.record, ink.id, ink.props.name);
  // Not the core manager's: no core id.
  for (const tov::notebook::TypedNote& note : notes.typed)
    listing->Add(tov::notebook::EncodeTypedNote(note), 0, note.props.name);
}

}  // namespace

CpdfLassoChange::CpdfLassoChange(int32_t pageIndex, LassoSide removed, LassoSide added)
    : NoteChangeBase(pageIndex), removedNotes_(std::move(removed)), addedNotes_(std::move(added)) {
  List(removedNotes_, &removed_);
  List(addedNotes_, &added_);
}

bool CpdfLassoChange::Swap(CpdfAnnotManager& manager, bool undo) {
  return undo ? tov::notebook::SwapLassoSides(manager, addedNotes_, removedNotes_)
              : tov::notebook::SwapLassoSides(manager, removedNotes_, addedNotes_);
}
