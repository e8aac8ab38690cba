// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/cpdf_lasso_change.h"

#include <cstring>
#include <new>

#include "engine/boundary.h"
#include "notebook/cpdf_note_change.h"
#include "notebook/cpdf_typed_note_change.h"
#include "notebook/module_page.h"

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

CpdfLassoChange::Side CpdfLassoChange::Make(LassoSide notes) {
  Side side;
  for (const tov::notebook::SavedInk& ink : notes.inks) {
    side.records.push_back(ink.record);
    side.ids.push_back(ink.id);
    side.names.push_back(tov::platform::Utf8ToUtf16(ink.props.name.c_str()));
  }
  for (const tov::notebook::TypedNote& note : notes.typed) {
    side.records.push_back(tov::notebook::EncodeTypedNote(note));
    side.ids.push_back(0);  // not the core manager's: no core id
    side.names.push_back(tov::platform::Utf8ToUtf16(note.props.name.c_str()));
  }
  side.notes = std::move(notes);
  return side;
}

CpdfLassoChange::CpdfLassoChange(int32_t pageIndex, LassoSide removed, LassoSide added)
    : pageIndex_(pageIndex), removed_(Make(std::move(removed))), added_(Make(std::move(added))) {}

namespace {

template <class T>
const T* At(const std::vector<T>& list, int32_t index) noexcept {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
  return &list[static_cast<size_t>(index)];
}

int32_t CopyRecord(const std::vector<uint32_t>* record, uint32_t* buffer, uint32_t capacity) noexcept {
  if (record == nullptr || record->empty()) return -1;
  const uint64_t size = record->size() * 4;
  if (buffer == nullptr) return static_cast<int32_t>(size);
  if (capacity < size) return -1;
  std::memcpy(buffer, record->data(), size);
  return static_cast<int32_t>(size);
}

}  // namespace

int32_t CpdfLassoChange::GetPageIndex() noexcept { return pageIndex_; }
int32_t CpdfLassoChange::GetRemovedCount() noexcept { return static_cast<int32_t>(removed_.records.size()); }
int32_t CpdfLassoChange::GetAddedCount() noexcept { return static_cast<int32_t>(added_.records.size()); }

int32_t CpdfLassoChange::GetRemovedRecord(int32_t index, uint32_t* buffer, uint32_t capacity) noexcept {
  return CopyRecord(At(removed_.records, index), buffer, capacity);
}

int32_t CpdfLassoChange::GetAddedRecord(int32_t index, uint32_t* buffer, uint32_t capacity) noexcept {
  return CopyRecord(At(added_.records, index), buffer, capacity);
}

uint64_t CpdfLassoChange::GetRemovedId(int32_t index) noexcept {
  const uint64_t* id = At(removed_.ids, index);
  return id != nullptr ? *id : 0;
}

uint64_t CpdfLassoChange::GetAddedId(int32_t index) noexcept {
  const uint64_t* id = At(added_.ids, index);
  return id != nullptr ? *id : 0;
}

const tovchar_t* CpdfLassoChange::GetRemovedName(int32_t index) noexcept {
  const tov::platform::Utf16String* name = At(removed_.names, index);
  return name != nullptr ? name->c_str() : nullptr;
}

const tovchar_t* CpdfLassoChange::GetAddedName(int32_t index) noexcept {
  const tov::platform::Utf16String* name = At(added_.names, index);
  return name != nullptr ? name->c_str() : nullptr;
}

int32_t CpdfLassoChange::Undo(ITovPage* page) try {
  return Apply(page, true);
} catch (...) {
  return tov::engine::AtBoundary(__func__, int32_t{TOV_FAILED});
}

int32_t CpdfLassoChange::Redo(ITovPage* page) try {
  return Apply(page, false);
} catch (...) {
  return tov::engine::AtBoundary(__func__, int32_t{TOV_FAILED});
}

int32_t CpdfLassoChange::IsUndone() noexcept { return undone_ ? 1 : 0; }

int32_t CpdfLassoChange::Apply(ITovPage* page, bool undo) {
  CpdfPage* modulePage = tov::notebook::ModulePage(page);
  if (modulePage == nullptr || modulePage->PageIndex() != pageIndex_) return TOV_E_INVALIDARG;
  if (undo == undone_) return TOV_FAILED;
  CpdfAnnotManager& manager = modulePage->AnnotManager();
  cmmAutoLock lock(manager.Document().Lock());
  const bool done = undo ? tov::notebook::SwapLassoSides(manager, added_.notes, removed_.notes)
                         : tov::notebook::SwapLassoSides(manager, removed_.notes, added_.notes);
  if (!done) return TOV_FAILED;
  undone_ = undo;
  return TOV_DONE;
}
