// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/selection_edit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include "annot/annot_id.h"
#include "annot/annot_types.h"
#include "annot/cpdf_ink_annot.h"
#include "annot/note_stamp.h"
#include "engine/dictionary_put.h"
#include "engine/engine_allocator.h"
#include "engine/engine_call.h"
#include "notebook/cpdf_lasso_change.h"
#include "notebook/cpdf_note_change.h"
#include "notebook/cpdf_note_list.h"
#include "notebook/cpdf_typed_note_change.h"
#include "notebook/typed_note_engine.h"
#include "notebook/pdf_now.h"
#include "notebook/saved_ink.h"
#include "page/cpdf_page.h"

namespace tov::notebook {

namespace {

using tov::annot::ModuleAnnotation;

// A box that grows to hold what is added to it.
struct Box {
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  void Add(double x, double y, double pad) {
    minX = std::min(minX, x - pad);
    maxX = std::max(maxX, x + pad);
    minY = std::min(minY, y - pad);
    maxY = std::max(maxY, y + pad);
  }
  bool Empty() const { return !(minX <= maxX && minY <= maxY); }
  StextRect Rect() const {
    return StextRect{static_cast<float>(minX), static_cast<float>(maxX), static_cast<float>(minY),
                     static_cast<float>(maxY)};
  }
};

CpdfInkAnnot* InkOf(const ModuleAnnotation* annot) {
  ITovInkAnnot* ink = annot->Interface()->AsInk();
  return ink != nullptr ? static_cast<CpdfInkAnnot*>(ink) : nullptr;
}

// True when the ink's paths (the mark's rectangles) lie inside: every
// point inside and no segment crossing the lasso; the annotation's extent
// goes into *box then. An annotation with no point is not selected.
bool Inside(const ModuleAnnotation* annot, const LassoArea& area, Box* box) {
  Box mine;
  if (const CpdfInkAnnot* ink = InkOf(annot)) {
    const InkStrokeList& strokes = ink->Strokes();
    const double pad = ink->Width() / 2.0;
    for (int32_t i = 0; i < strokes.Count(); ++i) {
      const InkStroke* stroke = strokes.At(i);
      const fz_point* p = stroke->Points();
      const int32_t n = stroke->Count();
      if (n == 1 && !area.Contains(p[0].x, p[0].y)) return false;
      for (int32_t k = 0; k + 1 < n; ++k)
        if (!area.ContainsSegment(p[k], p[k + 1])) return false;
      for (int32_t k = 0; k < n; ++k) mine.Add(p[k].x, p[k].y, pad);
    }
  } else {
    ITovStextQuadList* quads = annot->MarkedQuads();
    if (quads == nullptr) return false;
    for (int32_t i = 0; i < quads->GetCount(); ++i) {
      StextRect r{};
      quads->GetRect(i, &r);
      const fz_point corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
      for (int k = 0; k < 4; ++k)
        if (!area.ContainsSegment(corners[k], corners[(k + 1) % 4])) return false;
      mine.Add(r.left, r.top, 0);
      mine.Add(r.right, r.bottom, 0);
    }
  }
  if (mine.Empty()) return false;
  box->Add(mine.minX, mine.minY, 0);
  box->Add(mine.maxX, mine.maxY, 0);
  return true;
}

// The core id of a listed annotation, worked out as the manager does
// (without looking the object up in its list again).
uint64_t IdOf(const CpdfAnnotManager& manager, const ModuleAnnotation* annot) {
  const tov::annot::AnnotIdContent content = annot->IdContent();
  return MakeAnnotId(AnnotTypeCodeBits(annot->Interface()->GetType()), manager.PageIndex(), content.itemCount,
                     content.checksum);
}

// The page's listed objects by interface.
std::unordered_map<const ITovAnnot*, ModuleAnnotation*> ListedByInterface(const CpdfAnnotManager& manager) {
  std::unordered_map<const ITovAnnot*, ModuleAnnotation*> listed;
  listed.reserve(manager.Annotations().size());
  for (ModuleAnnotation* annot : manager.Annotations()) listed.emplace(annot->Interface(), annot);
  return listed;
}

// The selected notes among the listed objects, in the selection's order;
// false when one is no longer listed or is no longer what was selected.
bool Resolve(const CpdfAnnotManager& manager, const std::vector<SelectedNote>& notes,
             std::vector<ModuleAnnotation*>* out) {
  const auto listed = ListedByInterface(manager);
  out->clear();
  for (const SelectedNote& note : notes) {
    if (note.typed != nullptr) {
      out->push_back(nullptr);  // a typed note: ResolveTyped
      continue;
    }
    const auto it = listed.find(note.annot);
    if (it == listed.end() || it->second->EngineAnnot() == nullptr || IdOf(manager, it->second) != note.id)
      return false;
    out->push_back(it->second);
  }
  return true;
}

bool Save(CpdfAnnotManager& manager, ModuleAnnotation* annot, SavedInk* out) {
  if (CpdfInkAnnot* ink = InkOf(annot)) return SaveInk(manager, *ink, out);
  return SaveMark(manager, *annot, out);
}

// What a swap just wrote (made) read back, in made's order: each note's
// saved form appended to saved, and its listed object to written (when not
// null). False when one is not listed or cannot be read. Throws
// std::bad_alloc.
bool ReadBackWritten(CpdfAnnotManager& manager, const std::vector<ITovAnnot*>& made, std::vector<SavedInk>* saved,
                     std::vector<ModuleAnnotation*>* written) {
  const auto listed = ListedByInterface(manager);
  saved->reserve(saved->size() + made.size());
  for (ITovAnnot* itf : made) {
    const auto it = listed.find(itf);
    SavedInk one;
    if (it == listed.end() || !Save(manager, it->second, &one)) return false;
    saved->push_back(std::move(one));
    if (written != nullptr) written->push_back(it->second);
  }
  return true;
}

// v as a float when it is one (finite, within the float range).
bool ToFloat(double v, float* out) {
  if (!(std::fabs(v) <= FLT_MAX)) return false;
  *out = static_cast<float>(v);
  return true;
}

// Moves or scales one coordinate; false when the result is not a float.
bool MapCoordinate(const SelectionEdit& edit, float* v, bool isX) {
  double mapped = *v;
  if (edit.kind == SelectionEdit::kMove) mapped += isX ? edit.dx : edit.dy;
  else mapped = (isX ? edit.x : edit.y) + edit.factor * (mapped - (isX ? edit.x : edit.y));
  return ToFloat(mapped, v);
}

// saved as the edit makes it; false when a coordinate would not be finite.
// kWidth on a text mark is not asked for (the caller leaves marks out).
bool Transform(const SelectionEdit& edit, SavedInk* saved) {
  switch (edit.kind) {
    case SelectionEdit::kMove:
    case SelectionEdit::kScale:
      for (auto& stroke : saved->strokes)
        for (fz_point& p : stroke)
          if (!MapCoordinate(edit, &p.x, true) || !MapCoordinate(edit, &p.y, false)) return false;
      for (StextRect& r : saved->quads)
        if (!MapCoordinate(edit, &r.left, true) || !MapCoordinate(edit, &r.right, true) ||
            !MapCoordinate(edit, &r.top, false) || !MapCoordinate(edit, &r.bottom, false))
          return false;
      if (edit.kind == SelectionEdit::kScale && saved->markType == 0)
        saved->width = static_cast<float>(
            std::min<double>(saved->width * edit.factor, CpdfInkAnnot::kMaxPenWidth));
      return true;
    case SelectionEdit::kColour:
      std::memcpy(saved->colour, edit.colour, sizeof saved->colour);
      saved->colourCount = edit.colourCount;
      return true;
    case SelectionEdit::kWidth:
      saved->width = edit.width;
      return true;
    case SelectionEdit::kDelete:
      return true;
  }
  return false;
}

// True when the engine can write saved: its box (a stroke's grown by its
// width) has a width and height that are floats.
bool Writable(const SavedInk& saved) {
  Box box;
  for (const auto& stroke : saved.strokes)
    for (const fz_point& p : stroke) box.Add(p.x, p.y, saved.width);
  for (const StextRect& r : saved.quads) {
    box.Add(r.left, r.top, 0);
    box.Add(r.right, r.bottom, 0);
  }
  return box.Empty() || (box.maxX - box.minX <= FLT_MAX && box.maxY - box.minY <= FLT_MAX);
}

// The extent of a saved note.
void AddToBox(const SavedInk& saved, Box* box) {
  for (const auto& stroke : saved.strokes)
    for (const fz_point& p : stroke) box->Add(p.x, p.y, saved.width / 2.0);
  for (const StextRect& r : saved.quads) {
    box->Add(r.left, r.top, 0);
    box->Add(r.right, r.bottom, 0);
  }
}

// A fresh name and the modification date now (a copy: the creation date too).
void Rename(SavedInk* saved, const std::string& now, bool copy) {
  char name[40];
  tov::annot::NewNoteName(name);
  saved->props.name = name;
  saved->props.modified = now;
  if (copy || saved->props.created.empty()) saved->props.created = now;
  saved->record.clear();
  saved->id = 0;
}

// True when the rectangle lies inside (its corners in, no side crossing).
bool RectInside(const LassoArea& area, const StextRect& r) {
  const fz_point corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
  for (int k = 0; k < 4; ++k)
    if (!area.ContainsSegment(corners[k], corners[(k + 1) % 4])) return false;
  return true;
}

// The page's typed notes among the selected (those whose engine annotation
// is still on the page), read as they are now, in the selection's order
// with their selection indices; false when one is gone.
bool ResolveTyped(CpdfAnnotManager& manager, const std::vector<SelectedNote>& notes, std::vector<size_t>* indices,
                  std::vector<pdf_annot*>* annots, std::vector<TypedNote>* read) {
  indices->clear();
  annots->clear();
  read->clear();
  bool any = false;
  for (const SelectedNote& note : notes) any = any || note.typed != nullptr;
  if (!any) return true;
  fz_context* ctx = manager.Document().Context();
  std::vector<pdf_annot*> onPage;
  if (!PageAnnotations(ctx, manager.PdfPage(), &onPage)) return false;
  for (size_t i = 0; i < notes.size(); ++i) {
    if (notes[i].typed == nullptr) continue;
    const auto it = std::find(onPage.begin(), onPage.end(), static_cast<const pdf_annot*>(notes[i].typed));
    if (it == onPage.end()) return false;
    TypedNote note;
    if (!ReadTypedNote(ctx, *it, &note) || note.props.name != notes[i].typedName) return false;
    indices->push_back(i);
    annots->push_back(*it);
    read->push_back(std::move(note));
  }
  return true;
}

// The typed note as the edit makes it; false when it would leave the
// rectangles a note may have. A width leaves typed notes out (the caller).
bool TransformTyped(const SelectionEdit& edit, TypedNote* note) {
  auto shift = [&](StextRect& r, double dx, double dy) {
    r.left = static_cast<float>(r.left + dx), r.right = static_cast<float>(r.right + dx);
    r.top = static_cast<float>(r.top + dy), r.bottom = static_cast<float>(r.bottom + dy);
  };
  switch (edit.kind) {
    case SelectionEdit::kMove:
      shift(note->rect, edit.dx, edit.dy);
      if (note->hasPopup) shift(note->popup, edit.dx, edit.dy);
      break;
    case SelectionEdit::kScale:
      if (note->kind == TOV_NOTE_FREE_TEXT) {
        // A text box grows with its text and border (a font of 1 point at least).
        if (!MapCoordinate(edit, &note->rect.left, true) || !MapCoordinate(edit, &note->rect.right, true) ||
            !MapCoordinate(edit, &note->rect.top, false) || !MapCoordinate(edit, &note->rect.bottom, false))
          return false;
        note->fontSize = static_cast<float>(std::clamp<double>(note->fontSize * edit.factor, 1.0, kMaxFontSize));
        note->borderWidth = static_cast<float>(std::min<double>(note->borderWidth * edit.factor, kMaxBorderWidth));
      } else {
        // A sticky note's icon keeps its size: its corner goes where the scale takes it.
        float left = note->rect.left, top = note->rect.top;
        if (!MapCoordinate(edit, &left, true) || !MapCoordinate(edit, &top, false)) return false;
        const double dx = double(left) - note->rect.left, dy = double(top) - note->rect.top;
        shift(note->rect, dx, dy);
        if (note->hasPopup) shift(note->popup, dx, dy);
      }
      break;
    case SelectionEdit::kColour: {
      // Typed notes take R, G, B: a grey is the same in each, C, M, Y, K
      // become their plain RGB.
      float rgb[3];
      if (edit.colourCount == 1) {
        rgb[0] = rgb[1] = rgb[2] = edit.colour[0];
      } else if (edit.colourCount == 4) {
        for (int k = 0; k < 3; ++k) rgb[k] = (1 - edit.colour[k]) * (1 - edit.colour[3]);
      } else {
        for (int k = 0; k < 3; ++k) rgb[k] = edit.colour[k];
      }
      std::memcpy(note->colour, rgb, sizeof rgb);
      note->colour[3] = 0;
      note->colourCount = 3;
      break;
    }
    case SelectionEdit::kWidth:
    case SelectionEdit::kDelete:
      break;
  }
  return IsNoteRect(note->rect) && (!note->hasPopup || IsNoteRect(note->popup));
}

void RenameTyped(TypedNote* note, const std::string& now, bool copy) {
  char name[40];
  tov::annot::NewNoteName(name);
  note->props.name = name;
  note->props.modified = now;
  if (copy || note->props.created.empty()) note->props.created = now;
}

// A select that failed: nothing selected.
int32_t Fail(std::vector<SelectedNote>* out) {
  out->clear();
  return TOV_FAILED;
}

}  // namespace

int32_t SelectInArea(CpdfPage& page, const LassoArea& area, std::vector<SelectedNote>* out,
                     StextRect* bounds) noexcept {
  out->clear();
  CpdfAnnotManager& manager = page.AnnotManager();
  try {
    cmmAutoLock lock(manager.Document().Lock());
    // A note the engine could not read for want of memory is not left out:
    // the select fails instead.
    const tov::engine::ShortfallWatch memory;
    Box box;
    for (ModuleAnnotation* annot : manager.Annotations()) {
      if (annot->EngineAnnot() == nullptr || !Inside(annot, area, &box)) continue;
      out->push_back(SelectedNote{annot->Interface(), IdOf(manager, annot), nullptr, std::string()});
    }
    // Then the typed notes, which the manager does not list.
    fz_context* ctx = manager.Document().Context();
    std::vector<pdf_annot*> onPage;
    if (ctx != nullptr && manager.PdfPage() != nullptr) {
      if (!PageAnnotations(ctx, manager.PdfPage(), &onPage)) return Fail(out);
      for (pdf_annot* annot : onPage) {
        enum pdf_annot_type type = PDF_ANNOT_UNKNOWN;
        if (EngineTry(ctx, [&] { type = pdf_annot_type(ctx, annot); }) != 0) return Fail(out);
        if (type != PDF_ANNOT_TEXT && type != PDF_ANNOT_FREE_TEXT) continue;
        TypedNote note;
        if (!ReadTypedNote(ctx, annot, &note)) return Fail(out);
        if (!RectInside(area, note.rect)) continue;
        box.Add(note.rect.left, note.rect.top, 0);
        box.Add(note.rect.right, note.rect.bottom, 0);
        out->push_back(SelectedNote{nullptr, 0, annot, note.props.name});
      }
    }
    if (memory.RanShort()) return Fail(out);
    if (!out->empty()) *bounds = box.Rect();
    return static_cast<int32_t>(out->size());
  } catch (const std::bad_alloc&) {
    out->clear();
    return TOV_FAILED;
  }
}

int32_t EditSelected(CpdfPage& page, std::vector<SelectedNote>* notes, StextRect* bounds,
                     const SelectionEdit& edit, ITovNoteChange** out) noexcept {
  if (out != nullptr) *out = nullptr;
  CpdfAnnotManager& manager = page.AnnotManager();
  try {
    cmmAutoLock lock(manager.Document().Lock());
    fz_context* ctx = manager.Document().Context();
    if (ctx == nullptr || manager.PdfPage() == nullptr) return TOV_FAILED;
    std::vector<ModuleAnnotation*> selected;
    if (!Resolve(manager, *notes, &selected)) return TOV_FAILED;
    std::vector<size_t> typedAt;
    std::vector<pdf_annot*> typedAnnots;
    std::vector<TypedNote> typedBefore;
    if (!ResolveTyped(manager, *notes, &typedAt, &typedAnnots, &typedBefore)) return TOV_FAILED;
    // The notes the edit changes, by selection index: a width changes the
    // strokes alone (the typed notes it leaves stay in the bounds).
    std::vector<size_t> changed;
    for (size_t i = 0; i < selected.size(); ++i)
      if (selected[i] != nullptr && (edit.kind != SelectionEdit::kWidth || InkOf(selected[i]) != nullptr))
        changed.push_back(i);
    Box keptBox;
    if (edit.kind == SelectionEdit::kWidth) {
      for (const TypedNote& note : typedBefore) {
        keptBox.Add(note.rect.left, note.rect.top, 0);
        keptBox.Add(note.rect.right, note.rect.bottom, 0);
      }
      typedAt.clear(), typedAnnots.clear(), typedBefore.clear();
    }
    if (changed.empty() && typedAt.empty()) return 0;

    const std::string now = PdfDateNow(ctx);
    std::vector<SavedInk> removed, wanted;
    std::vector<ITovAnnot*> removedObjects;
    removed.reserve(changed.size());
    for (size_t i : changed) {
      SavedInk before;
      if (!Save(manager, selected[i], &before)) return TOV_FAILED;
      if (edit.kind != SelectionEdit::kDelete) {
        SavedInk after = before;
        if (!Transform(edit, &after) || !Writable(after)) return TOV_E_INVALIDARG;
        Rename(&after, now, false);
        wanted.push_back(std::move(after));
      }
      removed.push_back(std::move(before));
      removedObjects.push_back(selected[i]->Interface());
    }
    std::vector<TypedNote> typedWanted;
    if (edit.kind != SelectionEdit::kDelete)
      for (const TypedNote& before : typedBefore) {
        TypedNote after = before;
        if (!TransformTyped(edit, &after)) return TOV_E_INVALIDARG;
        RenameTyped(&after, now, false);
        typedWanted.push_back(std::move(after));
      }
    // Nothing is changed until every new note is known to be writable. The
    // removed notes are taken off by their objects, so a note without a name
    // (another program's) is left as it is until then; a name is what undo
    // finds it by once it wrote it back.
    for (SavedInk& saved : removed)
      if (saved.props.name.empty()) {
        char name[40];
        tov::annot::NewNoteName(name);
        saved.props.name = name;
      }
    for (TypedNote& note : typedBefore)
      if (note.props.name.empty()) {
        char name[40];
        tov::annot::NewNoteName(name);
        note.props.name = name;
      }

    // Everything is written, read back and made (the change, what the
    // selection holds next) before anything selected goes: a failure up to
    // there takes off only what was written, which needs no more memory
    // than the engine has left.
    std::vector<SavedInk> added;
    ITovNoteChange* change = nullptr;
    std::vector<SelectedNote> next;
    StextRect nextBounds = *bounds;
    bool typedSwapped = false;
    const auto ready = [&](const std::vector<ITovAnnot*>& made) {
      std::vector<ModuleAnnotation*> written;
      if (!ReadBackWritten(manager, made, &added, &written)) return false;
      if (out != nullptr) {
        if (typedAt.empty()) {
          change = NewObject<CpdfNoteChange>(page.PageIndex(), removed, added);
        } else {
          change = NewObject<CpdfLassoChange>(page.PageIndex(), LassoSide{removed, typedBefore},
                                              LassoSide{added, typedWanted});
        }
      }
      // The selection then holds what the change wrote.
      if (edit.kind != SelectionEdit::kDelete) {
        next = *notes;
        Box box = keptBox;
        std::vector<bool> isChanged(selected.size(), false);
        for (size_t k = 0; k < changed.size(); ++k) {
          next[changed[k]] = SelectedNote{written[k]->Interface(), added[k].id, nullptr, std::string()};
          isChanged[changed[k]] = true;
          AddToBox(added[k], &box);
        }
        for (size_t k = 0; k < typedAt.size(); ++k) {
          next[typedAt[k]].typed = nullptr;  // the note written, below
          next[typedAt[k]].typedName = typedWanted[k].props.name;
          isChanged[typedAt[k]] = true;
          box.Add(typedWanted[k].rect.left, typedWanted[k].rect.top, 0);
          box.Add(typedWanted[k].rect.right, typedWanted[k].rect.bottom, 0);
        }
        for (size_t i = 0; i < selected.size(); ++i) {
          SavedInk geometry;
          if (!isChanged[i] && selected[i] != nullptr) {
            if (!Save(manager, selected[i], &geometry)) return false;
            AddToBox(geometry, &box);
          }
        }
        if (!box.Empty()) nextBounds = box.Rect();
      }
      // The typed notes last: nothing after them needs memory.
      std::vector<pdf_annot*> typedWritten;
      if (!typedAt.empty()) {
        typedSwapped = SwapFoundTypedNotes(manager, typedAnnots, typedBefore, typedWanted, &typedWritten, nullptr);
        if (!typedSwapped) return false;
      }
      if (edit.kind != SelectionEdit::kDelete)
        for (size_t k = 0; k < typedAt.size(); ++k) next[typedAt[k]].typed = typedWritten[k];
      return true;
    };
    bool done = false;
    try {
      done = SwapListedInk(manager, removedObjects, removed, wanted, nullptr, ready);
    } catch (const std::bad_alloc&) {
      done = false;
    }
    if (!done) {
      if (typedSwapped) {
        try {
          SwapTypedNotes(manager, typedWanted, typedBefore);
        } catch (const std::bad_alloc&) {
        }
      }
      if (change != nullptr) change->Release();
      return TOV_FAILED;
    }
    notes->swap(next);  // empty after a delete
    *bounds = nextBounds;
    if (out != nullptr) *out = change;
    return static_cast<int32_t>(changed.size() + typedAt.size());
  } catch (const std::bad_alloc&) {
    return TOV_FAILED;
  }
}

int32_t CopySelected(CpdfPage& page, const std::vector<SelectedNote>& notes, CpdfPage& target,
                     ITovNoteChange** out) noexcept {
  if (out != nullptr) *out = nullptr;
  if (notes.empty()) return 0;
  try {
    std::vector<SavedInk> copies;
    std::vector<TypedNote> typedCopies;
    {
      CpdfAnnotManager& manager = page.AnnotManager();
      cmmAutoLock lock(manager.Document().Lock());
      if (manager.Document().Context() == nullptr || manager.PdfPage() == nullptr) return TOV_FAILED;
      std::vector<ModuleAnnotation*> selected;
      if (!Resolve(manager, notes, &selected)) return TOV_FAILED;
      for (ModuleAnnotation* annot : selected) {
        if (annot == nullptr) continue;
        SavedInk copy;
        if (!Save(manager, annot, &copy)) return TOV_FAILED;
        copies.push_back(std::move(copy));
      }
      std::vector<size_t> typedAt;
      std::vector<pdf_annot*> typedAnnots;
      if (!ResolveTyped(manager, notes, &typedAt, &typedAnnots, &typedCopies)) return TOV_FAILED;
    }
    CpdfAnnotManager& manager = target.AnnotManager();
    cmmAutoLock lock(manager.Document().Lock());
    fz_context* ctx = manager.Document().Context();
    if (ctx == nullptr || manager.PdfPage() == nullptr) return TOV_FAILED;
    const std::string now = PdfDateNow(ctx);
    for (SavedInk& copy : copies) Rename(&copy, now, true);
    for (TypedNote& copy : typedCopies) RenameTyped(&copy, now, true);
    // The copies read back and the change made before the typed copies
    // are written, the last step: a failure takes off only what was written.
    std::vector<SavedInk> added;
    ITovNoteChange* change = nullptr;
    const auto ready = [&](const std::vector<ITovAnnot*>& made) {
      if (!ReadBackWritten(manager, made, &added, nullptr)) return false;
      if (out != nullptr) {
        if (typedCopies.empty()) {
          change = NewObject<CpdfNoteChange>(target.PageIndex(), std::vector<SavedInk>(), added);
        } else {
          change = NewObject<CpdfLassoChange>(target.PageIndex(), LassoSide{}, LassoSide{added, typedCopies});
        }
      }
      return typedCopies.empty() || SwapTypedNotes(manager, {}, typedCopies);
    };
    bool done = false;
    try {
      done = SwapListedInk(manager, {}, {}, copies, nullptr, ready);
    } catch (const std::bad_alloc&) {
      done = false;
    }
    if (!done) {
      if (change != nullptr) change->Release();
      return TOV_FAILED;
    }
    if (out != nullptr) *out = change;
    return static_cast<int32_t>(copies.size() + typedCopies.size());
  } catch (const std::bad_alloc&) {
    return TOV_FAILED;
  }
}

}  // namespace tov::notebook
