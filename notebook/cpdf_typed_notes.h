// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfTypedNotes: the typed-note extension's entry point (ITovTypedNotes),
// one for the process, handed out by TovGetTypedNotes. Like the module it
// is never destroyed.
#ifndef TOVPDF_NOTEBOOK_CPDF_TYPED_NOTES_H
#define TOVPDF_NOTEBOOK_CPDF_TYPED_NOTES_H

#include "notebook/typed_note_class_names.h"
#include "object/base_object.h"
#include "tovpdf/tovpdf_notes.h"

class CpdfTypedNotes : public cmmBaseObject<CpdfTypedNotes, ITovTypedNotes, &glszBNCpdfTypedNotes> {
 public:
  // The one instance (never null).
  static CpdfTypedNotes* Instance();

  int32_t GetVersion() noexcept override;
  int32_t AddStickyNote(ITovPage* page, TovPoint at, const tovchar_t* text, const char* icon, const int32_t* color,
                        ITovNoteChange** out) override;
  int32_t AddTextBox(ITovPage* page, const StextRect* rect, const tovchar_t* text, const TovTextBoxStyle* style,
                     ITovNoteChange** out) override;
  int32_t SetContents(ITovPage* page, int32_t index, const tovchar_t* text, ITovNoteChange** out) override;
  int32_t MoveNote(ITovPage* page, int32_t index, float dx, float dy, ITovNoteChange** out) override;
  int32_t RemoveNote(ITovPage* page, int32_t index, ITovNoteChange** out) override;
  int32_t HitTest(ITovPage* page, TovPoint at) override;
  int32_t CreateFromRecord(ITovPage* page, const uint32_t* record, int32_t size, ITovNoteChange** out) override;

 private:
  CpdfTypedNotes() noexcept = default;
};

#endif
