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
#include "notebook/saved_ink.h"
#include "notebook/typed_note.h"
#include "object/base_object.h"
#include "platform/utf.h"
#include "tovpdf/tovpdf_notes.h"

// Both parts of one side of the change.
struct LassoSide {
  std::vector<tov::notebook::SavedInk> inks;
  std::vector<tov::notebook::TypedNote> typed;
};

class CpdfLassoChange : public cmmBaseObject<CpdfLassoChange, ITovNoteChange, &glszBNCpdfLassoChange> {
 public:
  // Throws std::bad_alloc.
  CpdfLassoChange(int32_t pageIndex, LassoSide removed, LassoSide added);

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
    LassoSide notes;
    std::vector<std::vector<uint32_t>> records;  // inks then typed
    std::vector<uint64_t> ids;
    std::vector<tov::platform::Utf16String> names;
  };
  static Side Make(LassoSide notes);
  int32_t Apply(ITovPage* page, bool undo);

  int32_t pageIndex_;
  Side removed_;
  Side added_;
  bool undone_ = false;
};

class CpdfAnnotManager;

namespace tov::notebook {

// Swaps out for in on the manager's page, ink and marks first, then typed
// notes; when the typed part fails the ink part is taken back. False when
// either failed (the page as it was, as far as the engine lets). Throws
// std::bad_alloc. The caller holds the document lock.
bool SwapLassoSides(CpdfAnnotManager& manager, const LassoSide& out, const LassoSide& in);

}  // namespace tov::notebook

#endif
