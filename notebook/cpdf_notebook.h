// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfNotebook: the notebook extension's entry point (ITovNotebook), one for
// the process, handed out by TovGetNotebook. Like the module it is never
// destroyed.
#ifndef TOVPDF_NOTEBOOK_CPDF_NOTEBOOK_H
#define TOVPDF_NOTEBOOK_CPDF_NOTEBOOK_H

#include "notebook/notebook_class_names.h"
#include "object/base_object.h"
#include "tovpdf/tovpdf_notes.h"

class CpdfNotebook : public cmmBaseObject<CpdfNotebook, ITovNotebook, &glszBNCpdfNotebook> {
 public:
  // The one instance (never null: it needs no engine of its own).
  static CpdfNotebook* Instance();

  int32_t GetVersion() override;
  int32_t SetAuthor(const tovchar_t* author) override;
  ITovNoteList* ListNotes(ITovPage* page) override;
  int32_t RemoveNote(ITovPage* page, int32_t index) override;
  int32_t EraseStrokes(ITovPage* page, const TovPoint* points, int32_t count, float radius,
                       ITovNoteChange** out) override;
  int32_t SetHighlighterOpacity(float opacity) override;
  int32_t AddHighlighter(ITovPage* page, const TovPoint* points, int32_t count, const int32_t* color,
                         float width, ITovNoteChange** out) override;
  int32_t TrackAdded(ITovPage* page, ITovAnnot* annot, ITovNoteChange** out) override;
  int32_t RemoveTracked(ITovPage* page, ITovAnnot* annot, ITovNoteChange** out) override;

 private:
  CpdfNotebook() noexcept = default;
};

#endif
