// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/partial_erase.h"

#include <cstring>
#include <new>

#include "annot/cpdf_ink_annot.h"
#include "annot/note_stamp.h"
#include "engine/engine_allocator.h"
#include "engine/engine_call.h"
#include "notebook/cpdf_note_change.h"
#include "notebook/pdf_now.h"
#include "notebook/saved_ink.h"
#include "page/cpdf_page.h"

namespace tov::notebook {

namespace {

// What is left of ink after the eraser: its strokes the eraser missed as
// they are and the runs of those it cut, in stroke order. touched is false
// when the eraser missed every stroke.
std::vector<std::vector<fz_point>> Survivors(const CpdfInkAnnot& ink, const Eraser& eraser, bool* touched) {
  std::vector<std::vector<fz_point>> left;
  *touched = false;
  const InkStrokeList& strokes = ink.Strokes();
  for (int32_t i = 0; i < strokes.Count(); ++i) {
    const InkStroke* stroke = strokes.At(i);
    CutResult cut = CutStroke(stroke->Points(), stroke->Count(), eraser);
    if (!cut.touched) {
      left.emplace_back(stroke->Points(), stroke->Points() + stroke->Count());
      continue;
    }
    *touched = true;
    for (auto& run : cut.runs) left.push_back(std::move(run));
  }
  return left;
}

}  // namespace

int32_t ErasePartially(CpdfPage& page, const Eraser& eraser, ITovNoteChange** out) noexcept {
  if (out != nullptr) *out = nullptr;
  if (!IsUsableEraser(eraser)) return TOV_E_INVALIDARG;
  CpdfAnnotManager& manager = page.AnnotManager();
  std::vector<SavedInk> removed;
  std::vector<SavedInk> added;
  try {
    cmmAutoLock lock(manager.Document().Lock());
    const tov::engine::ShortfallWatch memory;
    fz_context* ctx = manager.Document().Context();
    if (ctx == nullptr || manager.PdfPage() == nullptr) return TOV_FAILED;
    // The cut strokes and what is left of each, worked out before anything
    // changes.
    struct Cut {
      CpdfInkAnnot* ink;
      std::vector<std::vector<fz_point>> left;
    };
    std::vector<Cut> cuts;
    for (tov::annot::ModuleAnnotation* annot : manager.Annotations()) {
      ITovInkAnnot* itf = annot->Interface()->AsInk();
      if (itf == nullptr) continue;
      auto* ink = static_cast<CpdfInkAnnot*>(itf);
      bool touched = false;
      auto left = Survivors(*ink, eraser, &touched);
      if (touched) cuts.push_back(Cut{ink, std::move(left)});
    }
    if (cuts.empty()) return 0;

    const std::string now = PdfDateNow(ctx);
    std::vector<SavedInk> wanted;  // the survivors, as they are to be written
    std::vector<ITovAnnot*> cutObjects;
    for (const Cut& cut : cuts) {
      SavedInk before;
      if (!SaveInk(manager, *cut.ink, &before)) return TOV_FAILED;
      // Every removed annotation carries a name for undo to find it again
      // by, once undo wrote it back: one written elsewhere without /NM gets
      // one here (the annotation itself goes, so its object is left as it
      // is).
      if (before.props.name.empty()) {
        char name[40];
        tov::annot::NewNoteName(name);
        before.props.name = name;
      }
      if (!cut.left.empty()) {
        SavedInk after;
        after.strokes = cut.left;
        std::memcpy(after.colour, before.colour, sizeof after.colour);
        after.colourCount = before.colourCount;
        after.width = before.width;
        after.props = before.props;
        char name[40];
        tov::annot::NewNoteName(name);
        after.props.name = name;
        after.props.modified = now;
        if (after.props.created.empty()) after.props.created = now;
        wanted.push_back(std::move(after));
      }
      removed.push_back(std::move(before));
      cutObjects.push_back(cut.ink);
    }
    // A read the engine ran short in may have left a property out.
    if (memory.RanShort()) return TOV_FAILED;
    // The survivors are written first and read back (points, records, ids)
    // and the change is made, all before a cut stroke goes: a failure up to
    // there takes off only what was written, and taking off needs no more
    // than the engine has left.
    ITovNoteChange* change = nullptr;
    const auto ready = [&](const std::vector<ITovAnnot*>& written) {
      added.clear();
      added.reserve(written.size());
      for (ITovAnnot* annot : written) {
        ITovInkAnnot* ink = annot->AsInk();
        SavedInk now_saved;
        if (ink == nullptr || !SaveInk(manager, *static_cast<CpdfInkAnnot*>(ink), &now_saved)) return false;
        added.push_back(std::move(now_saved));
      }
      if (out != nullptr) change = NewObject<CpdfNoteChange>(page.PageIndex(), removed, added);
      return true;
    };
    if (!SwapListedInk(manager, cutObjects, removed, wanted, nullptr, ready)) {
      if (change != nullptr) change->Release();
      return TOV_FAILED;
    }
    if (out != nullptr) *out = change;
    return static_cast<int32_t>(removed.size());
  } catch (const std::bad_alloc&) {
    return TOV_FAILED;
  }
}

}  // namespace tov::notebook
