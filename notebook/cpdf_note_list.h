// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfNoteList: a snapshot of every annotation of a page (ITovNoteList),
// read from the engine page at once, whatever program made them.
#ifndef TOVPDF_NOTEBOOK_CPDF_NOTE_LIST_H
#define TOVPDF_NOTEBOOK_CPDF_NOTE_LIST_H

#include <mupdf/pdf.h>

#include <array>
#include <vector>

#include "notebook/notebook_class_names.h"
#include "object/base_object.h"
#include "platform/utf.h"
#include "tovpdf/tovpdf_notes.h"

class CpdfPage;

struct NoteEntry {
  TovNoteInfo info{};
  std::array<tov::platform::Utf16String, 6> texts;  // by TOV_NOTE_FIELD_*
};

class CpdfNoteList : public cmmBaseObject<CpdfNoteList, ITovNoteList, &glszBNCpdfNoteList> {
 public:
  explicit CpdfNoteList(std::vector<NoteEntry> entries) noexcept : entries_(std::move(entries)) {}

  int32_t GetCount() override;
  int32_t GetNote(int32_t index, TovNoteInfo* out) override;
  const tovchar_t* GetNoteText(int32_t index, int32_t field) override;

 private:
  std::vector<NoteEntry> entries_;
};

namespace tov::notebook {

// The engine annotations of page in the engine's order (borrowed). False
// when the engine failed. Throws std::bad_alloc. The caller holds the
// document lock.
bool PageAnnotations(fz_context* ctx, pdf_page* page, std::vector<pdf_annot*>* out);

// The entries of page's annotations. False when the engine failed. Throws
// std::bad_alloc. The caller holds the document lock.
bool ReadNoteEntries(CpdfPage& page, std::vector<NoteEntry>* out);

}  // namespace tov::notebook

#endif
