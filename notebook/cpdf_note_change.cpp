// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/cpdf_note_change.h"

#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include "annot/cpdf_ink_annot.h"
#include "engine/boundary.h"
#include "engine/engine_call.h"
#include "notebook/module_page.h"

namespace tov::notebook {

namespace {

// The page's listed annotations by /NM (those without one are left out).
std::unordered_map<std::string, ITovAnnot*> NameIndex(CpdfAnnotManager& manager) {
  std::unordered_map<std::string, ITovAnnot*> index;
  fz_context* ctx = manager.Document().Context();
  for (tov::annot::ModuleAnnotation* annot : manager.Annotations()) {
    if (annot->EngineAnnot() == nullptr) continue;
    const char* name = nullptr;
    pdf_annot* engineAnnot = annot->EngineAnnot();
    if (EngineTry(ctx, [&] { name = pdf_to_text_string(ctx, pdf_dict_gets(ctx, pdf_annot_obj(ctx, engineAnnot), "NM")); }) != 0)
      continue;
    if (name != nullptr && name[0] != 0) index.emplace(name, annot->Interface());
  }
  return index;
}

}  // namespace

bool SwapInk(CpdfAnnotManager& manager, const std::vector<SavedInk>& out, const std::vector<SavedInk>& in) {
  return SwapInk(manager, out, in, nullptr);
}

bool SwapInk(CpdfAnnotManager& manager, const std::vector<SavedInk>& out, const std::vector<SavedInk>& in,
             std::vector<ITovAnnot*>* written, const BeforeTakingOff& ready) {
  if (written != nullptr) written->clear();
  std::vector<ITovAnnot*> found;
  if (!out.empty()) {
    const auto index = NameIndex(manager);
    for (const SavedInk& saved : out) {
      const auto it = saved.props.name.empty() ? index.end() : index.find(saved.props.name);
      if (it == index.end()) return false;
      found.push_back(it->second);
    }
  }
  return SwapListedInk(manager, found, out, in, written, ready);
}

bool SwapListedInk(CpdfAnnotManager& manager, const std::vector<ITovAnnot*>& outObjects,
                   const std::vector<SavedInk>& out, const std::vector<SavedInk>& in,
                   std::vector<ITovAnnot*>* written, const BeforeTakingOff& ready) {
  if (written != nullptr) written->clear();
  std::vector<ITovAnnot*> made;
  made.reserve(in.size());  // before anything changes: it may throw
  // Takes off what was written (a removal of what was written since the
  // last save needs little of the engine's memory).
  const auto takeOffMade = [&] {
    for (ITovAnnot* annot : made) manager.Remove(annot);
  };
  bool complete = true;
  try {
    for (const SavedInk& saved : in) {
      ITovAnnot* annot = WriteSavedInk(manager, saved);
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
  // Remove reports nothing: the list says whether each went. One that
  // stays stops the swap: what was written goes, what went before it comes
  // again.
  for (size_t i = 0; i < outObjects.size(); ++i) {
    const size_t listed = manager.Annotations().size();
    manager.Remove(outObjects[i]);
    if (manager.Annotations().size() == listed) {
      takeOffMade();
      try {
        for (size_t k = 0; k < i; ++k) WriteSavedInk(manager, out[k]);
      } catch (const std::bad_alloc&) {
      }
      return false;
    }
  }
  if (written != nullptr) *written = std::move(made);
  return true;
}

}  // namespace tov::notebook

using tov::notebook::SavedInk;

namespace {

const SavedInk* At(const std::vector<SavedInk>& list, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
  return &list[static_cast<size_t>(index)];
}

int32_t CopyRecord(const SavedInk* saved, uint32_t* buffer, uint32_t capacity) {
  if (saved == nullptr || saved->record.empty()) return -1;
  const uint64_t size = saved->record.size() * 4;
  if (buffer == nullptr) return static_cast<int32_t>(size);
  if (capacity < size) return -1;
  std::memcpy(buffer, saved->record.data(), size);
  return static_cast<int32_t>(size);
}

std::vector<tov::platform::Utf16String> NamesOf(const std::vector<SavedInk>& list) {
  std::vector<tov::platform::Utf16String> names;
  for (const SavedInk& saved : list) names.push_back(tov::platform::Utf8ToUtf16(saved.props.name.c_str()));
  return names;
}

}  // namespace

CpdfNoteChange::CpdfNoteChange(int32_t pageIndex, std::vector<SavedInk> removed, std::vector<SavedInk> added)
    : pageIndex_(pageIndex), removed_(std::move(removed)), added_(std::move(added)) {
  removedNames_ = NamesOf(removed_);
  addedNames_ = NamesOf(added_);
}

int32_t CpdfNoteChange::GetPageIndex() { return pageIndex_; }
int32_t CpdfNoteChange::GetRemovedCount() { return static_cast<int32_t>(removed_.size()); }
int32_t CpdfNoteChange::GetAddedCount() { return static_cast<int32_t>(added_.size()); }

int32_t CpdfNoteChange::GetRemovedRecord(int32_t index, uint32_t* buffer, uint32_t capacity) {
  return CopyRecord(At(removed_, index), buffer, capacity);
}

int32_t CpdfNoteChange::GetAddedRecord(int32_t index, uint32_t* buffer, uint32_t capacity) {
  return CopyRecord(At(added_, index), buffer, capacity);
}

uint64_t CpdfNoteChange::GetRemovedId(int32_t index) {
  const SavedInk* saved = At(removed_, index);
  return saved != nullptr ? saved->id : 0;
}

uint64_t CpdfNoteChange::GetAddedId(int32_t index) {
  const SavedInk* saved = At(added_, index);
  return saved != nullptr ? saved->id : 0;
}

const tovchar_t* CpdfNoteChange::GetRemovedName(int32_t index) {
  if (At(removed_, index) == nullptr) return nullptr;
  return removedNames_[static_cast<size_t>(index)].c_str();
}

const tovchar_t* CpdfNoteChange::GetAddedName(int32_t index) {
  if (At(added_, index) == nullptr) return nullptr;
  return addedNames_[static_cast<size_t>(index)].c_str();
}

int32_t CpdfNoteChange::Undo(ITovPage* page) try {
  return Apply(page, true);
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}

int32_t CpdfNoteChange::Redo(ITovPage* page) try {
  return Apply(page, false);
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}
int32_t CpdfNoteChange::IsUndone() { return undone_ ? 1 : 0; }

int32_t CpdfNoteChange::Apply(ITovPage* page, bool undo) noexcept {
  CpdfPage* modulePage = tov::notebook::ModulePage(page);
  if (modulePage == nullptr || modulePage->PageIndex() != pageIndex_) return TOV_E_INVALIDARG;
  if (undo == undone_) return TOV_FAILED;
  CpdfAnnotManager& manager = modulePage->AnnotManager();
  try {
    cmmAutoLock lock(manager.Document().Lock());
    const bool done = undo ? tov::notebook::SwapInk(manager, added_, removed_)
                           : tov::notebook::SwapInk(manager, removed_, added_);
    if (!done) return TOV_FAILED;
  } catch (...) {
    return tov::engine::AtBoundary(undo ? "Undo" : "Redo", TOV_FAILED);
  }
  undone_ = undo;
  return TOV_DONE;
}
