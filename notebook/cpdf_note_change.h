// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfNoteChange: one change of a page's ink and text marks (ITovNoteChange):
// what it removed and what it added, each kept whole (SavedInk), so that
// undo and redo give back exactly what was there, found again by name on
// the page it changed or on that page of the file opened again.
#ifndef TOVPDF_NOTEBOOK_CPDF_NOTE_CHANGE_H
#define TOVPDF_NOTEBOOK_CPDF_NOTE_CHANGE_H

#include <functional>
#include <vector>

#include "notebook/note_change_base.h"
#include "notebook/notebook_class_names.h"
#include "notebook/saved_ink.h"

class CpdfPage;

class CpdfNoteChange : public tov::notebook::NoteChangeBase<CpdfNoteChange, &glszBNCpdfNoteChange> {
 public:
  // Throws std::bad_alloc.
  CpdfNoteChange(int32_t pageIndex, std::vector<tov::notebook::SavedInk> removed,
                 std::vector<tov::notebook::SavedInk> added);

  // NoteChangeBase's swap: the ink and marks of one side for the other's.
  bool Swap(CpdfAnnotManager& manager, bool undo);

 private:
  std::vector<tov::notebook::SavedInk> removedNotes_;
  std::vector<tov::notebook::SavedInk> addedNotes_;
};

namespace tov::notebook {

// Swaps the annotations named by `out` (found on the manager's page by name)
// for those of `in`, written again: the one step of an undo, a redo, and of
// every change of ink and text marks. `in` is written first and `out` taken
// off after, so that a write that fails (the engine, memory) leaves only
// what it wrote to take off again: the page as it was, every record and id.
// False when one of `out` is not on the page (nothing changed then) or a
// step failed. Throws std::bad_alloc only before anything changed. The
// caller holds the document lock.
bool SwapInk(CpdfAnnotManager& manager, const std::vector<SavedInk>& out, const std::vector<SavedInk>& in);
// The same, and the objects written for in (borrowed), in its order, in
// *written when it is not null. The names of the page are read once, so a
// change of a thousand notes costs a thousand lookups, not a million.
// What a swap does once everything of `in` is written and before anything
// of `out` goes: reads back what was written (borrowed, in in's order) and
// makes what the caller hands out. False, or std::bad_alloc, takes the
// writes back (the swap is false then).
using BeforeTakingOff = std::function<bool(const std::vector<ITovAnnot*>& written)>;

// ready, when set, runs between the writing and the taking off.
bool SwapInk(CpdfAnnotManager& manager, const std::vector<SavedInk>& out, const std::vector<SavedInk>& in,
             std::vector<ITovAnnot*>* written, const BeforeTakingOff& ready = nullptr);

// SwapInk for `out` already found: outObjects are the listed objects of
// out, in its order (borrowed).
bool SwapListedInk(CpdfAnnotManager& manager, const std::vector<ITovAnnot*>& outObjects,
                   const std::vector<SavedInk>& out, const std::vector<SavedInk>& in,
                   std::vector<ITovAnnot*>* written, const BeforeTakingOff& ready);

}  // namespace tov::notebook

#endif
