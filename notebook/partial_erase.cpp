// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/partial_erase.h"

#include <cstring>
#include <new>

#include "annot/cpdf_ink_annot.h"
#include "annot/note_stamp.h"
#include "engine/dictionary_put.h"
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
    for (const Cut& cut : cuts) {
      SavedInk before;
      if (!SaveInk(manager, *cut.ink, &before)) return TOV_FAILED;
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
    }
    // Every removed annotation carries a name to be found again by: one
    // written elsewhere without /NM gets one first.
    for (size_t i = 0; i < cuts.size(); ++i) {
      SavedInk& saved = removed[i];
      if (!saved.props.name.empty()) continue;
      char name[40];
      tov::annot::NewNoteName(name);
      saved.props.name = name;
      pdf_annot* annot = cuts[i].ink->EngineAnnot();
      const std::string& text = saved.props.name;
      if (EngineTry(ctx, [&] {
            tov::engine::PutsDrop(ctx, pdf_annot_obj(ctx, annot), "NM", pdf_new_text_string(ctx, text.c_str()));
          }) != 0)
        return TOV_FAILED;
    }
    // What the swap back needs, made before anything changes (it may throw).
    const std::vector<SavedInk> original = removed;
    added.reserve(wanted.size());
    if (!SwapInk(manager, removed, wanted)) return TOV_FAILED;
    // From here on a failure swaps back: the page is as it was.
    try {
      // The survivors as the page holds them now (points read back, records, ids).
      for (const SavedInk& want : wanted) {
        CpdfInkAnnot* ink = FindInkByName(manager, want.props.name);
        SavedInk now_saved;
        if (ink == nullptr || !SaveInk(manager, *ink, &now_saved)) {
          SwapInk(manager, wanted, original);
          return TOV_FAILED;
        }
        added.push_back(std::move(now_saved));
      }
      const int32_t changed = static_cast<int32_t>(removed.size());
      if (out != nullptr) *out = NewObject<CpdfNoteChange>(page.PageIndex(), std::move(removed), std::move(added));
      return changed;
    } catch (const std::bad_alloc&) {
      SwapInk(manager, wanted, original);
      return TOV_FAILED;
    }
  } catch (const std::bad_alloc&) {
    return TOV_FAILED;
  }
}

}  // namespace tov::notebook
