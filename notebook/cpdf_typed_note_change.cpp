// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/cpdf_typed_note_change.h"

#include "annot/cpdf_annot_manager.h"
#include "notebook/typed_note_engine.h"
#include "notebook/written_first_swap.h"

namespace tov::notebook {

// Exchanges one set of typed notes on a page for another. Names are first resolved to engine
// annotations, then the new set is written, the caller's hook runs, and only after that do the old
// annotations go. A change object keeps both sets whole and runs the same swap in either
// direction. The caller holds the document lock throughout.
bool SwapTypedNotes(CpdfAnnotManager& manager, const std::vector<TypedNote>& out, const std::vector<TypedNote>& in) {
  return SwapTypedNotes(manager, out, in, nullptr);
}

bool SwapTypedNotes(CpdfAnnotManager& manager, const std::vector<TypedNote>& out, const std::vector<TypedNote>& in,
                    std::vector<pdf_annot*>* written, const BeforeDeletingTyped& ready) {
  if (written != nullptr) written->clear();
  fz_context* ctx = manager.Document().Context();
  pdf_page* page = manager.PdfPage();
  if (ctx == nullptr || page == nullptr) return false;
  std::vector<pdf_annot*> found;
  for (const TypedNote& note : out) {
    // All of out is looked up before anything is written: a missing note ends the swap with the
    // page untouched, and an edited note, which keeps its name, can't be mistaken for its
    // replacement.
    pdf_annot* annot = FindTypedNote(ctx, page, note.props.name);
    if (annot == nullptr) return false;
    found.push_back(annot);
  }
  return SwapFoundTypedNotes(manager, found, out, in, written, ready);
}

bool SwapFoundTypedNotes(CpdfAnnotManager& manager, const std::vector<pdf_annot*>& found,
                         const std::vector<TypedNote>& out, const std::vector<TypedNote>& in,
                         std::vector<pdf_annot*>* written, const BeforeDeletingTyped& ready) {
  if (written != nullptr) written->clear();
  fz_context* ctx = manager.Document().Context();
  pdf_page* page = manager.PdfPage();
  // The sizes must match because one index i serves both found[i], to delete, and out[i], to write
  // back.
  if (ctx == nullptr || page == nullptr || found.size() != out.size()) return false;
  std::vector<pdf_annot*> made;
  const SwapOutcome outcome = SwapWrittenFirst(
      in, found.size(), [&](const TypedNote& note) { return WriteTypedNote(ctx, page, note); },
      [&](pdf_annot* annot) { DeleteTypedNote(ctx, page, annot); },
      [&](size_t i) { return DeleteTypedNote(ctx, page, found[i]); },
      [&](size_t i) { WriteTypedNote(ctx, page, out[i]); }, ready, &made);
  if (!outcome.swapped) {
    // Even a failed swap counts as a modification once a deletion took place: notes put back are
    // written anew.
    if (outcome.removed > 0) manager.Document().MarkModified(manager.PageIndex());
    return false;
  }
  if (!in.empty() || !found.empty()) manager.Document().MarkModified(manager.PageIndex());
  if (written != nullptr) *written = std::move(made);
  return true;
}

}  // namespace tov::notebook

using tov::notebook::TypedNote;

CpdfTypedNoteChange::CpdfTypedNoteChange(int32_t pageIndex, std::vector<TypedNote> removed,
                                         std::vector<TypedNote> added)
    : NoteChangeBase(pageIndex), removedNotes_(std::move(removed)), addedNotes_(std::move(added)) {
  // Typed notes are not the core manager's: they have no core id.
  for (const TypedNote& note : removedNotes_) removed_.Add(tov::notebook::EncodeTypedNote(note), 0, note.props.name);
  // Reads the member, since the parameter was moved from in the initialiser list.
  for (const TypedNote& note : addedNotes_) added_.Add(tov::notebook::EncodeTypedNote(note), 0, note.props.name);
}

// For an edit of A into B, undo takes out B and writes A; redo takes out A and writes B.
bool CpdfTypedNoteChange::Swap(CpdfAnnotManager& manager, bool undo) {
  return undo ? tov::notebook::SwapTypedNotes(manager, addedNotes_, removedNotes_)
              : tov::notebook::SwapTypedNotes(manager, removedNotes_, addedNotes_);
}
