// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/saved_ink.h"

#include <cstring>

#include "annot/cpdf_ink_annot.h"
#include "tovpdf/tovpdf_notes.h"

namespace tov::notebook {

bool SaveInk(CpdfAnnotManager& manager, CpdfInkAnnot& ink, SavedInk* out) {
  SavedInk saved;
  const InkStrokeList& strokes = ink.Strokes();
  saved.strokes.resize(static_cast<size_t>(strokes.Count()));
  for (int32_t i = 0; i < strokes.Count(); ++i)
    saved.strokes[static_cast<size_t>(i)].assign(strokes.At(i)->Points(),
                                                  strokes.At(i)->Points() + strokes.At(i)->Count());
  std::memcpy(saved.colour, ink.Colour(), sizeof saved.colour);
  saved.colourCount = ink.ColourCount();
  saved.width = ink.Width();
  if (ink.EngineAnnot() == nullptr ||
      !tov::annot::ReadNoteProperties(manager.Document().Context(), ink.EngineAnnot(), &saved.props))
    return false;
  const int32_t size = ink.Serialize(nullptr, 0);
  if (size > 0) {
    saved.record.resize(static_cast<size_t>(size) / 4);
    if (ink.Serialize(saved.record.data(), static_cast<uint32_t>(size)) != size) saved.record.clear();
  }
  // A highlighter stroke's record: the ink record under its own tag, with
  // the opacity before the closing tag.
  if (saved.props.multiply && saved.record.size() >= 7) {
    uint32_t opacity = 0;
    std::memcpy(&opacity, &saved.props.strokeOpacity, 4);
    saved.record.back() = opacity;
    saved.record.push_back(TOV_RECORD_HIGHLIGHTER);
    saved.record[0] = TOV_RECORD_HIGHLIGHTER;
    saved.record[1] = static_cast<uint32_t>(saved.record.size());
  }
  saved.id = manager.GetId(&ink);
  *out = std::move(saved);
  return true;
}

ITovInkAnnot* WriteSavedInk(CpdfAnnotManager& manager, const SavedInk& saved) {
  InkStrokeList strokes;
  for (const auto& points : saved.strokes) {
    InkStroke* stroke = strokes.AppendNew();
    if (stroke == nullptr || !stroke->Reserve(static_cast<int32_t>(points.size()))) throw std::bad_alloc();
    for (const fz_point& p : points) stroke->Append(p);
  }
  return manager.WriteInk(strokes, saved.colour, saved.colourCount, saved.width, &saved.props);
}

CpdfInkAnnot* FindInkByName(CpdfAnnotManager& manager, const std::string& name) {
  if (name.empty()) return nullptr;
  fz_context* ctx = manager.Document().Context();
  for (tov::annot::ModuleAnnotation* annot : manager.Annotations()) {
    ITovInkAnnot* ink = annot->Interface()->AsInk();
    if (ink == nullptr || annot->EngineAnnot() == nullptr) continue;
    tov::annot::NoteProperties props;
    if (!tov::annot::ReadNoteProperties(ctx, annot->EngineAnnot(), &props)) continue;
    if (props.name == name) return static_cast<CpdfInkAnnot*>(ink);
  }
  return nullptr;
}

}  // namespace tov::notebook
