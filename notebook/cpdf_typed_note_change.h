// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfTypedNoteChange: one change of a page's typed notes (ITovNoteChange):
// the notes it removed and those it added, each kept whole (TypedNote), so
// that undo and redo give back exactly what was there, found again by name
// on the page it changed or on that page of the file opened again.
#ifndef TOVPDF_NOTEBOOK_CPDF_TYPED_NOTE_CHANGE_H
#define TOVPDF_NOTEBOOK_CPDF_TYPED_NOTE_CHANGE_H

#include <mupdf/pdf.h>

#include <vector>

#include "notebook/typed_note.h"
#include "notebook/typed_note_class_names.h"
#include "object/base_object.h"
#include "platform/utf.h"
#include "tovpdf/tovpdf_notes.h"

class CpdfAnnotManager;

class CpdfTypedNoteChange
    : public cmmBaseObject<CpdfTypedNoteChange, ITovNoteChange, &glszBNCpdfTypedNoteChange> {
 public:
  // Throws std::bad_alloc.
  CpdfTypedNoteChange(int32_t pageIndex, std::vector<tov::notebook::TypedNote> removed,
                      std::vector<tov::notebook::TypedNote> added);

  int32_t GetPageIndex() noexcept override;
  int32_t GetRemovedCount() noexcept override;
  int32_t GetAddedCount() noexcept override;
  int32_t GetRemovedRecord(int32_t index, uint32_t* buffer, uint32_t capacity) noexcept override;
  int32_t GetAddedRecord(int32_t index, uint32_t* buffer, uint32_t capacity) noexcept override;
  uint64_t GetRemovedId(int32_t index) noexcept override;
  uint64_t GetAddedId(int32_t index) noexcept override;
  const tovchar_t* GetRemovedName(int32_t index) noexcept override;
  const tovchar_t* GetAddedName(int32_t index) noexcept override;
  int32_t Undo(ITovPage* page) override;
  int32_t Redo(ITovPage* page) override;
  int32_t IsUndone() noexcept override;

 private:
  struct Side {
    std::vector<tov::notebook::TypedNote> notes;
    std::vector<std::vector<uint32_t>> records;
    std::vector<tov::platform::Utf16String> names;
  };
  static Side Make(std::vector<tov::notebook::TypedNote> notes);
  int32_t Apply(ITovPage* page, bool undo);

  int32_t pageIndex_;
  Side removed_;
  Side added_;
  bool undone_ = false;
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
// The same, and the engine annotations written for in (borrowed: the page
// holds them), in its order, in *written when it is not null.
bool SwapTypedNotes(CpdfAnnotManager& manager, const std::vector<TypedNote>& out, const std::vector<TypedNote>& in,
                    std::vector<pdf_annot*>* written);

}  // namespace tov::notebook

#endif
