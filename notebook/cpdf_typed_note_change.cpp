// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/cpdf_typed_note_change.h"

#include <cstring>
#include <new>

#include "annot/cpdf_annot_manager.h"
#include "engine/boundary.h"
#include "notebook/module_page.h"
#include "notebook/typed_note_engine.h"

namespace tov::notebook {

bool SwapTypedNotes(CpdfAnnotManager& manager, const std::vector<TypedNote>& out, const std::vector<TypedNote>& in) {
  return SwapTypedNotes(manager, out, in, nullptr);
}

bool SwapTypedNotes(CpdfAnnotManager& manager, const std::vector<TypedNote>& out, const std::vector<TypedNote>& in,
                    std::vector<pdf_annot*>* written) {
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

CpdfTypedNoteChange::Side CpdfTypedNoteChange::Make(std::vector<TypedNote> notes) {
  Side side;
  for (const TypedNote& note : notes) {
    side.records.push_back(tov::notebook::EncodeTypedNote(note));
    side.names.push_back(tov::platform::Utf8ToUtf16(note.props.name.c_str()));
  }
  side.notes = std::move(notes);
  return side;
}

CpdfTypedNoteChange::CpdfTypedNoteChange(int32_t pageIndex, std::vector<TypedNote> removed,
                                         std::vector<TypedNote> added)
    : pageIndex_(pageIndex), removed_(Make(std::move(removed))), added_(Make(std::move(added))) {}

namespace {

int32_t CopyRecord(const std::vector<std::vector<uint32_t>>& records, int32_t index, uint32_t* buffer,
                   uint32_t capacity) noexcept {
  if (index < 0 || static_cast<size_t>(index) >= records.size()) return -1;
  const std::vector<uint32_t>& record = records[static_cast<size_t>(index)];
  const uint64_t size = record.size() * 4;
  if (buffer == nullptr) return static_cast<int32_t>(size);
  if (capacity < size) return -1;
  std::memcpy(buffer, record.data(), size);
  return static_cast<int32_t>(size);
}

const tovchar_t* NameAt(const std::vector<tov::platform::Utf16String>& names, int32_t index) noexcept {
  if (index < 0 || static_cast<size_t>(index) >= names.size()) return nullptr;
  return names[static_cast<size_t>(index)].c_str();
}

}  // namespace

int32_t CpdfTypedNoteChange::GetPageIndex() noexcept { return pageIndex_; }
int32_t CpdfTypedNoteChange::GetRemovedCount() noexcept { return static_cast<int32_t>(removed_.notes.size()); }
int32_t CpdfTypedNoteChange::GetAddedCount() noexcept { return static_cast<int32_t>(added_.notes.size()); }

int32_t CpdfTypedNoteChange::GetRemovedRecord(int32_t index, uint32_t* buffer, uint32_t capacity) noexcept {
  return CopyRecord(removed_.records, index, buffer, capacity);
}

int32_t CpdfTypedNoteChange::GetAddedRecord(int32_t index, uint32_t* buffer, uint32_t capacity) noexcept {
  return CopyRecord(added_.records, index, buffer, capacity);
}

// Typed notes are not the core manager's: they have no core id.
uint64_t CpdfTypedNoteChange::GetRemovedId(int32_t) noexcept { return 0; }
uint64_t CpdfTypedNoteChange::GetAddedId(int32_t) noexcept { return 0; }

const tovchar_t* CpdfTypedNoteChange::GetRemovedName(int32_t index) noexcept { return NameAt(removed_.names, index); }
const tovchar_t* CpdfTypedNoteChange::GetAddedName(int32_t index) noexcept { return NameAt(added_.names, index); }

int32_t CpdfTypedNoteChange::Undo(ITovPage* page) try {
  return Apply(page, true);
} catch (...) {
  return tov::engine::AtBoundary(__func__, int32_t{TOV_FAILED});
}

int32_t CpdfTypedNoteChange::Redo(ITovPage* page) try {
  return Apply(page, false);
} catch (...) {
  return tov::engine::AtBoundary(__func__, int32_t{TOV_FAILED});
}

int32_t CpdfTypedNoteChange::IsUndone() noexcept { return undone_ ? 1 : 0; }

int32_t CpdfTypedNoteChange::Apply(ITovPage* page, bool undo) {
  CpdfPage* modulePage = tov::notebook::ModulePage(page);
  if (modulePage == nullptr || modulePage->PageIndex() != pageIndex_) return TOV_E_INVALIDARG;
  if (undo == undone_) return TOV_FAILED;
  CpdfAnnotManager& manager = modulePage->AnnotManager();
  cmmAutoLock lock(manager.Document().Lock());
  const bool done = undo ? tov::notebook::SwapTypedNotes(manager, added_.notes, removed_.notes)
                         : tov::notebook::SwapTypedNotes(manager, removed_.notes, added_.notes);
  if (!done) return TOV_FAILED;
  undone_ = undo;
  return TOV_DONE;
}
