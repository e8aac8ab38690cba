// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfTypedNoteChange: one change of a page's typed notes (ITovNoteChange):
// the notes it removed and those it added, each kept whole (TypedNote), so
// that undo and redo give back exactly what was there, found again by name
// on the page it changed or on that page of the file opened again.
#ifndef TOVPDF_NOTEBOOK_CPDF_TYPED_NOTE_CHANGE_H
#define TOVPDF_NOTEBOOK_CPDF_TYPED_NOTE_CHANGE_H

#include <mupdf/pdf.h>

#include <functional>
#include <vector>

#include "notebook/note_change_base.h"
#include "notebook/typed_note.h"
#include "notebook/typed_note_class_names.h"

class CpdfAnnotManager;

class CpdfTypedNoteChange
    : public tov::notebook::NoteChangeBase<CpdfTypedNoteChange, &glszBNCpdfTypedNoteChange> {
 public:
  // Throws std::bad_alloc.
  CpdfTypedNoteChange(int32_t pageIndex, std::vector<tov::notebook::TypedNote> removed,
                      std::vector<tov::notebook::TypedNote> added);

  // NoteChangeBase's swap: the typed notes of one side for the other's.
  bool Swap(CpdfAnnotManager& manager, bool undo);

 private:
  std::vector<tov::notebook::TypedNote> removedNotes_;
  std::vector<tov::notebook::TypedNote> addedNotes_;
};

namespace tov::notebook {

// Swaps the typed notes named by `out` (found on the manager's page by
// name) for those of `in`, written again: the one step of an undo, a redo
// and of every typed-note edit. `in` is written first and `out` deleted
// after, so that a write that fails (the engine, memory) leaves only what
// it wrote to delete again: the page as it was. False when one of `out` is
// not on the page (nothing changed then) or a step failed. Marks the page
// modified when it changed it. Throws std::bad_alloc only before anything
// changed. The caller holds the document lock.
bool SwapTypedNotes(CpdfAnnotManager& manager, const std::vector<TypedNote>& out, const std::vector<TypedNote>& in);
// What a swap does once everything of `in` is written and before anything
// of `out` goes: reads back what was written (borrowed: the page holds it;
// in in's order) and makes what the caller hands out. False, or
// std::bad_alloc, takes the writes back (the swap is false then).
using BeforeDeletingTyped = std::function<bool(const std::vector<pdf_annot*>& written)>;
// The same, and the engine annotations written for in, in its order, in
// *written when it is not null; ready, when set, runs between the writing
// and the deleting.
bool SwapTypedNotes(CpdfAnnotManager& manager, const std::vector<TypedNote>& out, const std::vector<TypedNote>& in,
                    std::vector<pdf_annot*>* written, const BeforeDeletingTyped& ready = nullptr);
// SwapTypedNotes for `out` already found: found are the engine annotations
// of out on the page, in its order (borrowed), so that a note without a
// name (another program's) is replaced without one being written into it.
bool SwapFoundTypedNotes(CpdfAnnotManager& manager, const std::vector<pdf_annot*>& found,
                         const std::vector<TypedNote>& out, const std::vector<TypedNote>& in,
                         std::vector<pdf_annot*>* written, const BeforeDeletingTyped& ready);

}  // namespace tov::notebook

#endif
