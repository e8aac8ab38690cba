// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfNoteSelection: what a lasso selected on a page (ITovNoteSelection),
// and the operations that change it together. It holds no reference on the
// page: the page is passed to each operation and checked to be live and of
// the selection's index.
#ifndef TOVPDF_NOTEBOOK_CPDF_NOTE_SELECTION_H
#define TOVPDF_NOTEBOOK_CPDF_NOTE_SELECTION_H

#include <vector>

#include "notebook/lasso_class_names.h"
#include "notebook/selected_note.h"
#include "notebook/selection_edit.h"
#include "object/base_object.h"
#include "tovpdf/tovpdf_notes.h"

class CpdfPage;

class CpdfNoteSelection
    : public cmmBaseObject<CpdfNoteSelection, ITovNoteSelection, &glszBNCpdfNoteSelection> {
 public:
  CpdfNoteSelection(int32_t pageIndex, std::vector<tov::notebook::SelectedNote> notes, StextRect bounds) noexcept
      : pageIndex_(pageIndex), notes_(std::move(notes)), bounds_(bounds) {}

  int32_t GetPageIndex() override;
  int32_t GetCount() override;
  uint64_t GetId(int32_t index) override;
  int32_t GetBounds(StextRect* out) override;
  int32_t Move(ITovPage* page, float dx, float dy, ITovNoteChange** out) override;
  int32_t Scale(ITovPage* page, float factor, float x, float y, ITovNoteChange** out) override;
  int32_t SetColor(ITovPage* page, const int32_t* color, int32_t colorCount, ITovNoteChange** out) override;
  int32_t SetWidth(ITovPage* page, float width, ITovNoteChange** out) override;
  int32_t Delete(ITovPage* page, ITovNoteChange** out) override;
  int32_t CopyTo(ITovPage* page, ITovPage* target, ITovNoteChange** out) override;

 private:
  // The module's page behind page when it is live and of this selection's
  // index; else null.
  CpdfPage* PageOf(ITovPage* page) const noexcept;
  int32_t Apply(ITovPage* page, const tov::notebook::SelectionEdit& edit, ITovNoteChange** out);

  int32_t pageIndex_;
  std::vector<tov::notebook::SelectedNote> notes_;
  StextRect bounds_;
};

namespace tov::notebook {

// The work of TovSelectNotes (its results).
int32_t SelectNotes(ITovPage* page, const TovPoint* points, int32_t count, ITovNoteSelection** out);

}  // namespace tov::notebook

#endif
