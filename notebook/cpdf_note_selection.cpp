// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/cpdf_note_selection.h"

#include <algorithm>
#include <cmath>

#include "annot/cpdf_ink_annot.h"
#include "engine/boundary.h"
#include "notebook/lasso_area.h"
#include "notebook/module_page.h"

using tov::notebook::SelectionEdit;

namespace {

// Checks the arguments of the lasso operations and passes the work on. SelectNotes turns the
// host's points into an area, has SelectInArea gather the notes and their bounds, and wraps both
// in a selection. Move, Scale, SetColor, SetWidth and Delete each fill a SelectionEdit and go
// through Apply, which checks the page first; CopyTo checks two pages and goes its own way. These
// operations turn an exception into a result code at their end.
bool Finite(float v) { return std::isfinite(v); }

// Runs before the argument checks, so that a refused call leaves the host a null and not an old
// pointer. A host that wants no change object may pass null.
void ClearOut(ITovNoteChange** out) {
  if (out != nullptr) *out = nullptr;
}

}  // namespace

int32_t CpdfNoteSelection::GetPageIndex() { return pageIndex_; }
int32_t CpdfNoteSelection::GetCount() { return static_cast<int32_t>(notes_.size()); }

uint64_t CpdfNoteSelection::GetId(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= notes_.size()) return 0;
  return notes_[static_cast<size_t>(index)].id;
}

int32_t CpdfNoteSelection::GetBounds(StextRect* out) {
  // An empty selection has no bounds: the result is 0 and *out is not written.
  if (out == nullptr || notes_.empty()) return 0;
  *out = bounds_;
  return 1;
}

CpdfPage* CpdfNoteSelection::PageOf(ITovPage* page) const noexcept {
  CpdfPage* modulePage = tov::notebook::ModulePage(page);
  if (modulePage == nullptr || modulePage->PageIndex() != pageIndex_) return nullptr;
  return modulePage;
}

int32_t CpdfNoteSelection::Apply(ITovPage* page, const SelectionEdit& edit, ITovNoteChange** out) {
  CpdfPage* modulePage = PageOf(page);
  if (modulePage == nullptr) return TOV_E_INVALIDARG;
  // Comes after the page check, so a wrong page is an error even for an empty selection; with the
  // right page nothing is changed.
  if (notes_.empty()) return 0;
  // Notes and bounds go by address so that the edit can update them, and the next operation starts
  // from what it left there.
  return tov::notebook::EditSelected(*modulePage, &notes_, &bounds_, edit, out);
}

int32_t CpdfNoteSelection::Move(ITovPage* page, float dx, float dy, ITovNoteChange** out) try {
  ClearOut(out);
  if (!Finite(dx) || !Finite(dy)) return TOV_E_INVALIDARG;
  SelectionEdit edit;
  edit.kind = SelectionEdit::kMove;
  edit.dx = dx;
  edit.dy = dy;
  return Apply(page, edit, out);
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}

int32_t CpdfNoteSelection::Scale(ITovPage* page, float factor, float x, float y, ITovNoteChange** out) try {
  ClearOut(out);
  if (!Finite(factor) || !(factor > 0) || !Finite(x) || !Finite(y)) return TOV_E_INVALIDARG;
  SelectionEdit edit;
  edit.kind = SelectionEdit::kScale;
  edit.factor = factor;
  edit.x = x;
  edit.y = y;
  return Apply(page, edit, out);
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}

int32_t CpdfNoteSelection::SetColor(ITovPage* page, const int32_t* color, int32_t colorCount,
                                    ITovNoteChange** out) try {
  ClearOut(out);
  // The counts are those of PDF colours: 1 for grey, 3 for RGB, 4 for CMYK. color must point to at
  // least that many values.
  if (color == nullptr || (colorCount != 1 && colorCount != 3 && colorCount != 4)) return TOV_E_INVALIDARG;
  SelectionEdit edit;
  edit.kind = SelectionEdit::kColour;
  edit.colourCount = colorCount;
  // Components are clamped before scaling: 300, 128 and -5 become 1, about 0.502 and 0.
  for (int32_t k = 0; k < colorCount; ++k)
    edit.colour[k] = static_cast<float>(std::clamp<int32_t>(color[k], 0, 255) / 255.0);
  return Apply(page, edit, out);
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}

int32_t CpdfNoteSelection::SetWidth(ITovPage* page, float width, ITovNoteChange** out) try {
  ClearOut(out);
  // Written as negated comparisons so that NaN, which fails both, is refused without a separate
  // test.
  if (!(width > 0) || !(width <= CpdfInkAnnot::kMaxPenWidth)) return TOV_E_INVALIDARG;
  SelectionEdit edit;
  edit.kind = SelectionEdit::kWidth;
  edit.width = width;
  return Apply(page, edit, out);
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}

int32_t CpdfNoteSelection::Delete(ITovPage* page, ITovNoteChange** out) try {
  ClearOut(out);
  SelectionEdit edit;
  edit.kind = SelectionEdit::kDelete;
  return Apply(page, edit, out);
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}

int32_t CpdfNoteSelection::CopyTo(ITovPage* page, ITovPage* target, ITovNoteChange** out) try {
  ClearOut(out);
  CpdfPage* source = PageOf(page);
  // Only the source must match the selection's index. The target may have the same index in
  // another document: page 3 to page 3 is refused below only when both share one engine document.
  CpdfPage* to = tov::notebook::ModulePage(target);
  if (source == nullptr || to == nullptr || to == source) return TOV_E_INVALIDARG;
  // Another page object of the same page is the same page.
  if (to->PageIndex() == source->PageIndex() &&
      to->Document().EngineDocument() == source->Document().EngineDocument())
    return TOV_E_INVALIDARG;
  return tov::notebook::CopySelected(*source, notes_, *to, out);
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}

namespace tov::notebook {

int32_t SelectNotes(ITovPage* page, const TovPoint* points, int32_t count, ITovNoteSelection** out) {
  if (out == nullptr) return TOV_E_INVALIDARG;
  *out = nullptr;
  CpdfPage* modulePage = ModulePage(page);
  // Fewer than three points cannot enclose an area.
  if (modulePage == nullptr || points == nullptr || count < 3) return TOV_E_INVALIDARG;
  try {
    std::vector<fz_point> polyline;
    polyline.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) polyline.push_back(fz_make_point(points[i].x, points[i].y));
    // Tested before the area is built, so that an unusable outline is reported as a bad argument.
    if (!LassoArea::IsUsable(polyline)) return TOV_E_INVALIDARG;
    const LassoArea area(polyline);
    std::vector<SelectedNote> notes;
    StextRect bounds{0, 0, 0, 0};
    const int32_t selected = SelectInArea(*modulePage, area, &notes, &bounds);
    // Only a negative value is an error, passed on as it is. With 0 notes the host still gets a
    // selection object, an empty one.
    if (selected < 0) return selected;
    *out = NewObject<CpdfNoteSelection>(modulePage->PageIndex(), std::move(notes), bounds);
    return selected;
  } catch (const std::bad_alloc&) {
    return TOV_FAILED;
  }
}

}  // namespace tov::notebook
