// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/saved_ink.h"

#include <cstring>

#include "annot/cpdf_ink_annot.h"
#include "annot/cpdf_stext_annot.h"
#include "object/holders.h"
#include "text/cpdf_stext_quads_list.h"
#include "tovpdf/tovpdf_notes.h"

namespace tov::notebook {

// Copies an ink annotation or a text mark from the page into a self-contained SavedInk, writes
// such a copy back through the manager, and finds an annotation again by its name. Both savers
// fill a local copy and move it into *out as the last step, so a false return leaves *out
// untouched. On the way back markType chooses the path: nonzero goes to WriteTextMark, 0 to
// WriteInk. The record and id travel with the copy but play no part in the writing.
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
    // The size is in bytes and the record holds 32-bit words: 28 bytes give 7 words.
    saved.record.resize(static_cast<size_t>(size) / 4);
    // If the second pass returns another size, the record is left empty and the save still goes
    // on.
    if (ink.Serialize(saved.record.data(), static_cast<uint32_t>(size)) != size) saved.record.clear();
  }
  // A highlighter stroke's record: the ink record under its own tag, with
  // the opacity before the closing tag.
  if (saved.props.multiply && saved.record.size() >= 7) {
    uint32_t opacity = 0;
    std::memcpy(&opacity, &saved.props.strokeOpacity, 4);
    // Opacity bits take the slot of the old closing tag and a new tag follows, so 7 words become 8
    // and the length word must be set again.
    saved.record.back() = opacity;
    saved.record.push_back(TOV_RECORD_HIGHLIGHTER);
    saved.record[0] = TOV_RECORD_HIGHLIGHTER;
    saved.record[1] = static_cast<uint32_t>(saved.record.size());
  }
  saved.id = manager.GetId(&ink);
  *out = std::move(saved);
  return true;
}

bool SaveMark(CpdfAnnotManager& manager, tov::annot::ModuleAnnotation& mark, SavedInk* out) {
  ITovStextAnnot* itf = mark.Interface()->AsStext();
  ITovStextQuadList* quads = mark.MarkedQuads();
  if (itf == nullptr || quads == nullptr || mark.EngineAnnot() == nullptr) return false;
  SavedInk saved;
  auto* object = static_cast<CpdfStextAnnot*>(itf);
  // Keeps the low byte of the type alone; WriteSavedInk takes 0 here for ink.
  saved.markType = itf->GetType() & 0xFF;
  for (int32_t i = 0; i < quads->GetCount(); ++i) {
    StextRect r{};
    quads->GetRect(i, &r);
    saved.quads.push_back(r);
  }
  std::memcpy(saved.colour, object->Colour(), sizeof saved.colour);
  saved.colourCount = object->ColourCount();
  saved.width = object->Width();
  if (!tov::annot::ReadNoteProperties(manager.Document().Context(), mark.EngineAnnot(), &saved.props)) return false;
  // The notebook's record of a mark: the core envelope under its own tag,
  // the type code, then each rectangle (left, right, top, bottom).
  uint32_t colourWord = 0;
  // The first component lands in the lowest byte and fractions are cut off: (1, 0.5, 0, 0) gives
  // 255 and 127, so 0x00007FFF.
  for (int k = 0; k < 4; ++k)
    colourWord |= (static_cast<uint32_t>(static_cast<int>(saved.colour[k] * 255.0)) & 0xFFu) << (8 * k);
  saved.record = {TOV_RECORD_TEXT_MARK, 0, static_cast<uint32_t>(saved.quads.size()), colourWord,
                  static_cast<uint32_t>(saved.colourCount), static_cast<uint32_t>(saved.width),
                  static_cast<uint32_t>(saved.markType)};
  for (const StextRect& r : saved.quads)
    for (float v : {r.left, r.right, r.top, r.bottom}) {
      uint32_t bits;
      std::memcpy(&bits, &v, 4);
      saved.record.push_back(bits);
    }
  saved.record.push_back(TOV_RECORD_TEXT_MARK);
  // The length counts both tags and is known only now: two rectangles give 7 + 2 * 4 + 1 = 16
  // words.
  saved.record[1] = static_cast<uint32_t>(saved.record.size());
  saved.id = manager.GetId(itf);
  *out = std::move(saved);
  return true;
}

ITovAnnot* WriteSavedInk(CpdfAnnotManager& manager, const SavedInk& saved) {
  if (saved.markType != 0) {
    // The holder releases the list on return and also when a failed Append throws.
    cmmReleasePtr<CpdfStextQuadsList> quads(CpdfStextQuadsList::Create());
    for (const StextRect& r : saved.quads)
      if (quads->Append(r) < 0) throw std::bad_alloc();
    return manager.WriteTextMark(quads.Get(), saved.markType, saved.colour, saved.colourCount, &saved.props);
  }
  InkStrokeList strokes;
  for (const auto& points : saved.strokes) {
    InkStroke* stroke = strokes.AppendNew();
    if (stroke == nullptr || !stroke->Reserve(static_cast<int32_t>(points.size()))) throw std::bad_alloc();
    for (const fz_point& p : points) stroke->Append(p);
  }
  return manager.WriteInk(strokes, saved.colour, saved.colourCount, saved.width, &saved.props);
}

ITovAnnot* FindByName(CpdfAnnotManager& manager, const std::string& name) {
  // Without this check an empty name would match the first annotation that has no name.
  if (name.empty()) return nullptr;
  fz_context* ctx = manager.Document().Context();
  for (tov::annot::ModuleAnnotation* annot : manager.Annotations()) {
    if (annot->EngineAnnot() == nullptr) continue;
    tov::annot::NoteProperties props;
    // An annotation with unreadable properties is passed over so that later ones can still be
    // found.
    if (!tov::annot::ReadNoteProperties(ctx, annot->EngineAnnot(), &props)) continue;
    if (props.name == name) return annot->Interface();
  }
  return nullptr;
}

// Looks at the first annotation with the name only: if that is a text mark, the result is null
// even when ink further on shares the name.
CpdfInkAnnot* FindInkByName(CpdfAnnotManager& manager, const std::string& name) {
  ITovAnnot* found = FindByName(manager, name);
  ITovInkAnnot* ink = found != nullptr ? found->AsInk() : nullptr;
  return ink != nullptr ? static_cast<CpdfInkAnnot*>(ink) : nullptr;
}

}  // namespace tov::notebook
