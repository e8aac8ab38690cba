// SPDX-License-Identifier: AGPL-3.0-or-later
// NoteChangeBase: the part every change of a page's notes (ITovNoteChange)
// has alike: its page, what each side lists (records, core ids, names:
// ChangeListing), whether it is undone, and undo and redo, which check the
// page and the state, take the document lock and leave the swap itself to
// the kind of change.
//
// T is the change's class (it derives from NoteChangeBase<T, Name>) and
// provides
//   bool Swap(CpdfAnnotManager& manager, bool undo);
// which takes the added notes off the manager's page and writes the removed
// back (undo), or the other way round, all or nothing; it may throw
// std::bad_alloc before it changed anything. The slots are ITovNoteChange's
// own, in its order: nothing is added to the table.
#ifndef TOVPDF_NOTEBOOK_NOTE_CHANGE_BASE_H
#define TOVPDF_NOTEBOOK_NOTE_CHANGE_BASE_H

#include <cstdint>

#include "annot/cpdf_annot_manager.h"
#include "engine/boundary.h"
#include "notebook/change_listing.h"
#include "notebook/module_page.h"
#include "object/base_object.h"
#include "object/cmm_lock.h"
#include "tovpdf/tovpdf_notes.h"

namespace tov::notebook {

template <class T, const tovchar_t* const* Name>
class NoteChangeBase : public cmmBaseObject<T, ITovNoteChange, Name> {
 public:
  int32_t GetPageIndex() noexcept override { return pageIndex_; }
  int32_t GetRemovedCount() noexcept override { return removed_.Count(); }
  int32_t GetAddedCount() noexcept override { return added_.Count(); }
  int32_t GetRemovedRecord(int32_t index, uint32_t* buffer, uint32_t capacity) noexcept override {
    return removed_.CopyRecord(index, buffer, capacity);
  }
  int32_t GetAddedRecord(int32_t index, uint32_t* buffer, uint32_t capacity) noexcept override {
    return added_.CopyRecord(index, buffer, capacity);
  }
  uint64_t GetRemovedId(int32_t index) noexcept override { return removed_.Id(index); }
  uint64_t GetAddedId(int32_t index) noexcept override { return added_.Id(index); }
  const tovchar_t* GetRemovedName(int32_t index) noexcept override { return removed_.Name(index); }
  const tovchar_t* GetAddedName(int32_t index) noexcept override { return added_.Name(index); }

  int32_t Undo(ITovPage* page) override try {
    return Apply(page, true);
  } catch (...) {
    return tov::engine::AtBoundary("Undo", int32_t{TOV_FAILED});
  }

  int32_t Redo(ITovPage* page) override try {
    return Apply(page, false);
  } catch (...) {
    return tov::engine::AtBoundary("Redo", int32_t{TOV_FAILED});
  }

  int32_t IsUndone() noexcept override { return undone_ ? 1 : 0; }

 protected:
  // The change of page pageIndex; what each side lists is filled in by the
  // kind's constructor (removed_, added_).
  explicit NoteChangeBase(int32_t pageIndex) noexcept : pageIndex_(pageIndex) {}

  ChangeListing removed_;
  ChangeListing added_;

 private:
  int32_t Apply(ITovPage* page, bool undo) {
    CpdfPage* modulePage = ModulePage(page);
    if (modulePage == nullptr || modulePage->PageIndex() != pageIndex_) return TOV_E_INVALIDARG;
    if (undo == undone_) return TOV_FAILED;
    CpdfAnnotManager& manager = modulePage->AnnotManager();
    cmmAutoLock lock(manager.Document().Lock());
    if (!static_cast<T*>(this)->Swap(manager, undo)) return TOV_FAILED;
    undone_ = undo;
    return TOV_DONE;
  }

  int32_t pageIndex_;
  bool undone_ = false;
};

}  // namespace tov::notebook

#endif
