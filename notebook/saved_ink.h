// SPDX-License-Identifier: AGPL-3.0-or-later
// SavedInk: everything of one ink annotation (or text mark) that writing it
// again needs to give back the very same annotation: its points as the
// module reads them (a mark's rectangles), colour, exact border width, name,
// author, contents, dates and opacity, and the record and id it had.
// Changes keep one for each annotation they removed or added, so undo and
// redo restore exactly.
#ifndef TOVPDF_NOTEBOOK_SAVED_INK_H
#define TOVPDF_NOTEBOOK_SAVED_INK_H

#include <mupdf/fitz.h>

#include <cstdint>
#include <string>
#include <vector>

#include "annot/cpdf_annot_manager.h"
#include "annot/note_properties.h"
#include "tovpdf/tovpdf.h"

class CpdfInkAnnot;

namespace tov::notebook {

struct SavedInk {
  std::vector<std::vector<fz_point>> strokes;
  float colour[4] = {0, 0, 0, 0};
  int32_t colourCount = 0;
  float width = 0;
  // A text mark: its type code (TOV_ANNOT_HIGHLIGHT, ...) and rectangles;
  // 0 and none for ink.
  int32_t markType = 0;
  std::vector<StextRect> quads;
  tov::annot::NoteProperties props;
  // The record: the core's ink record, or a highlighter's
  // (TOV_RECORD_HIGHLIGHTER); empty when it has none.
  std::vector<uint32_t> record;
  uint64_t id = 0;               // the core id on its page
};

// Takes the ink annotation ink, listed by manager, as it is now. False when
// its properties cannot be read (engine, memory). Throws std::bad_alloc.
// The caller holds the document lock.
bool SaveInk(CpdfAnnotManager& manager, CpdfInkAnnot& ink, SavedInk* out);

// The same for a text mark listed by manager (its rectangles as the
// module reads them: the text is never selected again). Throws
// std::bad_alloc.
bool SaveMark(CpdfAnnotManager& manager, tov::annot::ModuleAnnotation& mark, SavedInk* out);

// Writes saved onto the manager's page again (name and all). The new
// object, borrowed; null when the write failed (the page as it was).
// Throws std::bad_alloc. The caller holds the document lock.
ITovAnnot* WriteSavedInk(CpdfAnnotManager& manager, const SavedInk& saved);

// The annotation listed by manager whose /NM is name; null when none (or
// for an empty name). The caller holds the document lock.
ITovAnnot* FindByName(CpdfAnnotManager& manager, const std::string& name);
// The same, for ink only.
CpdfInkAnnot* FindInkByName(CpdfAnnotManager& manager, const std::string& name);

}  // namespace tov::notebook

#endif
