// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/cpdf_typed_note_change.h"

#include <new>

#include "annot/cpdf_annot_manager.h"
#include "notebook/typed_note_engine.h"

namespace tov::notebook {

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
  if (ctx == nullptr || page == nullptr || found.size() != out.size()) return false;
  std::vector<pdf_annot*> made;
  made.reserve(in.size());  // before anything changes: it may throw
  const auto takeOffMade = [&] {
    for (pdf_annot* annot : made) DeleteTypedNote(ctx, page, annot);
  };
  // Written first, taken off after: a write that fails leaves only what
  // was written to delete again, which needs no more than the engine has
  // left.
  bool complete = true;
  try {
    for (const TypedNote& note : in) {
      pdf_annot* annot = WriteTypedNote(ctx, page, note);
      if (annot == nullptr) {
        complete = false;
        break;
      }
      made.push_back(annot);  // room was made
    }
    if (complete && ready) complete = ready(made);
  } catch (const std::bad_alloc&) {
    complete = false;
  }
  if (!complete) {
    takeOffMade();
    return false;
  }
  size_t removed = 0;
  while (removed < found.size() && DeleteTypedNote(ctx, page, found[removed])) ++removed;
  if (removed < found.size()) {
    // Taken back: what was written goes, what was removed comes again.
    takeOffMade();
    try {
      for (size_t i = 0; i < removed; ++i) WriteTypedNote(ctx, page, out[i]);
    } catch (const std::bad_alloc&) {
    }
    if (removed > 0) manager.Document().MarkModified(manager.PageIndex());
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
  for (const TypedNote& note : addedNotes_) added_.Add(tov::notebook::EncodeTypedNote(note), 0, note.props.name);
}

bool CpdfTypedNoteChange::Swap(CpdfAnnotManager& manager, bool undo) {
  return undo ? tov::notebook::SwapTypedNotes(manager, addedNotes_, removedNotes_)
              : tov::notebook::SwapTypedNotes(manager, removedNotes_, addedNotes_);
}
