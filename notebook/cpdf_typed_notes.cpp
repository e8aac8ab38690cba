// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/cpdf_typed_notes.h"

#include <cmath>
#include <functional>
#include <new>

#include "annot/note_stamp.h"
#include "engine/boundary.h"
#include "engine/engine_call.h"
#include "notebook/cpdf_note_list.h"
#include "notebook/cpdf_typed_note_change.h"
#include "notebook/module_page.h"
#include "notebook/pdf_now.h"
#include "notebook/typed_note_engine.h"
#include "platform/utf.h"

using tov::notebook::TypedNote;

namespace {

// A sticky note's default colour (a yellow), and its pop-up's size beside
// its icon.
constexpr float kYellow[3] = {1.0f, 1.0f, 0.0f};
constexpr float kPopupGap = 4.0f, kPopupWidth = 200.0f, kPopupHeight = 100.0f;
// The flags the module gives new notes: printed; a sticky note's icon also
// keeps its size and stays upright at any zoom and rotation (as readers
// draw sticky notes).
constexpr uint32_t kPrint = 4, kNoZoomNoRotate = 8 | 16;

std::string Utf8Of(const tovchar_t* text) {
  return text != nullptr ? tov::platform::Utf16ToUtf8(text) : std::string();
}

// A new note's name, author and dates.
void StampNew(fz_context* ctx, TypedNote* note) {
  char name[40];
  tov::annot::NewNoteName(name);
  note->props.name = name;
  note->props.author = tov::annot::NoteAuthor();
  note->props.created = note->props.modified = tov::notebook::PdfDateNow(ctx);
}

void Give(ITovNoteChange* change, ITovNoteChange** out) {
  if (out != nullptr) *out = change;
  else change->Release();
}

// Writes `in` in place of `before` (none for a new note; `in` may be empty
// for a removal), whose engine annotations are `found`, reads back what was
// written and hands out the change.
// What was written is read back and the change made before `before` goes:
// a failure up to there deletes only what was written (the page as it
// was). The caller holds the document lock.
int32_t Commit(CpdfPage& page, std::vector<pdf_annot*> found, std::vector<TypedNote> before, std::vector<TypedNote> in,
               ITovNoteChange** out) {
  CpdfAnnotManager& manager = page.AnnotManager();
  fz_context* ctx = manager.Document().Context();
  ITovNoteChange* change = nullptr;
  const auto ready = [&](const std::vector<pdf_annot*>& written) {
    // The change keeps the notes as the page has them now.
    std::vector<TypedNote> after;
    after.reserve(written.size());
    for (size_t i = 0; i < written.size(); ++i) {
      TypedNote read;
      if (!tov::notebook::ReadTypedNote(ctx, written[i], &read)) read = in[i];
      after.push_back(std::move(read));
    }
    change = NewObject<CpdfTypedNoteChange>(page.PageIndex(), before, std::move(after));
    return true;
  };
  bool done = false;
  try {
    done = tov::notebook::SwapFoundTypedNotes(manager, found, before, in, nullptr, ready);
  } catch (const std::bad_alloc&) {
    done = false;
  }
  if (!done) {
    if (change != nullptr) change->Release();
    return TOV_FAILED;
  }
  Give(change, out);
  return TOV_DONE;
}

// Writes a new note onto page: named, dated and signed now.
int32_t AddNew(CpdfPage& page, TypedNote note, ITovNoteChange** out) {
  CpdfAnnotManager& manager = page.AnnotManager();
  cmmAutoLock lock(manager.Document().Lock());
  fz_context* ctx = manager.Document().Context();
  if (ctx == nullptr || manager.PdfPage() == nullptr) return TOV_FAILED;
  StampNew(ctx, &note);
  std::vector<TypedNote> in;
  in.push_back(std::move(note));
  return Commit(page, {}, {}, std::move(in), out);
}

// What an edit makes of a note.
enum class Edited { kWrite, kRemove, kRefuse };

// Reads typed note `index` (ListNotes' order) of page, lets edit change it,
// and writes it again, modified now (or removes it; or, refused, leaves it
// and gives TOV_E_INVALIDARG).
int32_t EditNote(ITovPage* page, int32_t index, ITovNoteChange** out, const std::function<Edited(TypedNote&)>& edit) {
  if (out != nullptr) *out = nullptr;
  CpdfPage* modulePage = tov::notebook::ModulePage(page);
  if (modulePage == nullptr || index < 0) return TOV_E_INVALIDARG;
  CpdfAnnotManager& manager = modulePage->AnnotManager();
  cmmAutoLock lock(manager.Document().Lock());
  fz_context* ctx = manager.Document().Context();
  if (ctx == nullptr || manager.PdfPage() == nullptr) return TOV_FAILED;
  std::vector<pdf_annot*> annots;
  if (!tov::notebook::PageAnnotations(ctx, manager.PdfPage(), &annots)) return TOV_FAILED;
  if (static_cast<size_t>(index) >= annots.size()) return TOV_E_INVALIDARG;
  pdf_annot* annot = annots[static_cast<size_t>(index)];
  if (!tov::notebook::IsTypedNote(ctx, annot)) return TOV_E_INVALIDARG;
  TypedNote old;
  if (!tov::notebook::ReadTypedNote(ctx, annot, &old)) return TOV_FAILED;
  // Found again by name once undo wrote it back: one written elsewhere
  // without a name gets one (the note itself is replaced as it is).
  if (old.props.name.empty()) {
    char name[40];
    tov::annot::NewNoteName(name);
    old.props.name = name;
  }
  TypedNote changed = old;
  const Edited edited = edit(changed);
  if (edited == Edited::kRefuse) return TOV_E_INVALIDARG;
  std::vector<TypedNote> in;
  if (edited == Edited::kWrite) {
    changed.props.modified = tov::notebook::PdfDateNow(ctx);
    in.push_back(std::move(changed));
  }
  std::vector<TypedNote> before;
  before.push_back(std::move(old));
  return Commit(*modulePage, {annot}, std::move(before), std::move(in), out);
}

bool Finite(TovPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

CpdfTypedNotes* CpdfTypedNotes::Instance() {
  // Not heap-owned: no Release destroys it.
  static CpdfTypedNotes* notes = new CpdfTypedNotes();
  return notes;
}

int32_t CpdfTypedNotes::GetVersion() noexcept { return 1; }

int32_t CpdfTypedNotes::AddStickyNote(ITovPage* page, TovPoint at, const tovchar_t* text, const char* icon,
                                      const int32_t* color, ITovNoteChange** out) try {
  if (out != nullptr) *out = nullptr;
  CpdfPage* modulePage = tov::notebook::ModulePage(page);
  if (modulePage == nullptr || !Finite(at)) return TOV_E_INVALIDARG;
  TypedNote note;
  note.kind = TOV_NOTE_TEXT;
  note.icon = icon != nullptr ? icon : "Note";
  if (!tov::notebook::IsIconName(note.icon)) return TOV_E_INVALIDARG;
  const float size = tov::notebook::kStickyIconSize;
  note.rect = StextRect{at.x, at.x + size, at.y, at.y + size};
  if (!tov::notebook::IsNoteRect(note.rect)) return TOV_E_INVALIDARG;
  note.hasPopup = true;
  note.popup = StextRect{note.rect.right + kPopupGap, note.rect.right + kPopupGap + kPopupWidth, at.y,
                         at.y + kPopupHeight};
  note.colourCount = 3;
  for (int k = 0; k < 3; ++k)
    note.colour[k] = color != nullptr ? static_cast<float>(std::min(std::max(color[k], 0), 255) / 255.0) : kYellow[k];
  note.flags = kPrint | kNoZoomNoRotate;
  note.props.contents = Utf8Of(text);
  return AddNew(*modulePage, std::move(note), out);
} catch (...) {
  return tov::engine::AtBoundary(__func__, int32_t{TOV_FAILED});
}

int32_t CpdfTypedNotes::AddTextBox(ITovPage* page, const StextRect* rect, const tovchar_t* text,
                                   const TovTextBoxStyle* style, ITovNoteChange** out) try {
  if (out != nullptr) *out = nullptr;
  CpdfPage* modulePage = tov::notebook::ModulePage(page);
  const TovTextBoxStyle standard = {12.0f, {0, 0, 0}, 1.0f};
  const TovTextBoxStyle& used = style != nullptr ? *style : standard;
  if (modulePage == nullptr || rect == nullptr || !tov::notebook::IsNoteRect(*rect) ||
      !tov::notebook::IsTextBoxStyle(used))
    return TOV_E_INVALIDARG;
  TypedNote note;
  note.kind = TOV_NOTE_FREE_TEXT;
  note.rect = *rect;
  note.fontSize = used.fontSize;
  note.borderWidth = used.borderWidth;
  note.colourCount = 3;
  for (int k = 0; k < 3; ++k) note.colour[k] = static_cast<float>(used.color[k] / 255.0);
  note.flags = kPrint;
  note.props.contents = Utf8Of(text);
  return AddNew(*modulePage, std::move(note), out);
} catch (...) {
  return tov::engine::AtBoundary(__func__, int32_t{TOV_FAILED});
}

int32_t CpdfTypedNotes::SetContents(ITovPage* page, int32_t index, const tovchar_t* text, ITovNoteChange** out) try {
  if (out != nullptr) *out = nullptr;
  const std::string contents = Utf8Of(text);
  return EditNote(page, index, out, [&](TypedNote& note) {
    note.props.contents = contents;
    return Edited::kWrite;
  });
} catch (...) {
  return tov::engine::AtBoundary(__func__, int32_t{TOV_FAILED});
}

int32_t CpdfTypedNotes::MoveNote(ITovPage* page, int32_t index, float dx, float dy, ITovNoteChange** out) try {
  if (out != nullptr) *out = nullptr;
  if (!std::isfinite(dx) || !std::isfinite(dy)) return TOV_E_INVALIDARG;
  return EditNote(page, index, out, [&](TypedNote& note) {
    bool inRange = true;
    auto shift = [&](StextRect& r) {
      r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
      inRange = inRange && tov::notebook::IsNoteRect(r);
    };
    shift(note.rect);
    if (note.hasPopup) shift(note.popup);
    return inRange ? Edited::kWrite : Edited::kRefuse;
  });
} catch (...) {
  return tov::engine::AtBoundary(__func__, int32_t{TOV_FAILED});
}

int32_t CpdfTypedNotes::RemoveNote(ITovPage* page, int32_t index, ITovNoteChange** out) try {
  if (out != nullptr) *out = nullptr;
  return EditNote(page, index, out, [](TypedNote&) { return Edited::kRemove; });
} catch (...) {
  return tov::engine::AtBoundary(__func__, int32_t{TOV_FAILED});
}

int32_t CpdfTypedNotes::HitTest(ITovPage* page, TovPoint at) try {
  CpdfPage* modulePage = tov::notebook::ModulePage(page);
  if (modulePage == nullptr || !Finite(at)) return TOV_E_INVALIDARG;
  CpdfAnnotManager& manager = modulePage->AnnotManager();
  cmmAutoLock lock(manager.Document().Lock());
  fz_context* ctx = manager.Document().Context();
  if (ctx == nullptr || manager.PdfPage() == nullptr) return TOV_FAILED;
  std::vector<pdf_annot*> annots;
  if (!tov::notebook::PageAnnotations(ctx, manager.PdfPage(), &annots)) return TOV_FAILED;
  for (size_t i = annots.size(); i-- > 0;) {
    if (!tov::notebook::IsTypedNote(ctx, annots[i])) continue;
    fz_rect r = fz_empty_rect;
    // Its /Rect, as the list gives it.
    if (EngineTry(ctx, [&] {
          fz_matrix pageCtm;
          pdf_page_transform(ctx, manager.PdfPage(), nullptr, &pageCtm);
          r = fz_transform_rect(pdf_dict_get_rect(ctx, pdf_annot_obj(ctx, annots[i]), PDF_NAME(Rect)), pageCtm);
        }) != 0)
      return TOV_FAILED;
    if (at.x >= r.x0 && at.x <= r.x1 && at.y >= r.y0 && at.y <= r.y1) return static_cast<int32_t>(i);
  }
  return -1;
} catch (...) {
  return tov::engine::AtBoundary(__func__, int32_t{TOV_FAILED});
}

int32_t CpdfTypedNotes::CreateFromRecord(ITovPage* page, const uint32_t* record, int32_t size,
                                         ITovNoteChange** out) try {
  if (out != nullptr) *out = nullptr;
  CpdfPage* modulePage = tov::notebook::ModulePage(page);
  TypedNote note;
  if (modulePage == nullptr || record == nullptr || size < 0 || size % 4 != 0 ||
      !tov::notebook::DecodeTypedNote(record, static_cast<size_t>(size) / 4, &note))
    return TOV_E_INVALIDARG;
  return AddNew(*modulePage, std::move(note), out);
} catch (...) {
  return tov::engine::AtBoundary(__func__, int32_t{TOV_FAILED});
}
