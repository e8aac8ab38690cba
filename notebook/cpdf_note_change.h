// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfNoteChange: one change of a page's ink annotations (ITovNoteChange):
// what it removed and what it added, each kept whole (SavedInk), so that
// undo and redo give back exactly what was there, found again by name on
// the page it changed or on that page of the file opened again.
#ifndef TOVPDF_NOTEBOOK_CPDF_NOTE_CHANGE_H
#define TOVPDF_NOTEBOOK_CPDF_NOTE_CHANGE_H

#include <functional>
#include <vector>

#include "notebook/notebook_class_names.h"
#include "notebook/saved_ink.h"
#include "object/base_object.h"
#include "platform/utf.h"
#include "tovpdf/tovpdf_notes.h"

class CpdfPage;

class CpdfNoteChange : public cmmBaseObject<CpdfNoteChange, ITovNoteChange, &glszBNCpdfNoteChange> {
 public:
  // Throws std::bad_alloc.
  CpdfNoteChange(int32_t pageIndex, std::vector<tov::notebook::SavedInk> removed,
                 std::vector<tov::notebook::SavedInk> added);

  int32_t GetPageIndex() override;
  int32_t GetRemovedCount() override;
  int32_t GetAddedCount() override;
  int32_t GetRemovedRecord(int32_t index, uint32_t* buffer, uint32_t capacity) override;
  int32_t GetAddedRecord(int32_t index, uint32_t* buffer, uint32_t capacity) override;
  uint64_t GetRemovedId(int32_t index) override;
  uint64_t GetAddedId(int32_t index) override;
  const tovchar_t* GetRemovedName(int32_t index) override;
  const tovchar_t* GetAddedName(int32_t index) override;
  int32_t Undo(ITovPage* page) override;
  int32_t Redo(ITovPage* page) override;
  int32_t IsUndone() override;

 private:
  int32_t Apply(ITovPage* page, bool undo) noexcept;

  int32_t pageIndex_;
  std::vector<tov::notebook::SavedInk> removed_;
  std::vector<tov::notebook::SavedInk> added_;
  std::vector<tov::platform::Utf16String> removedNames_;
  std::vector<tov::platform::Utf16String> addedNames_;
  bool undone_ = false;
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
