// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfNoteSummary: the summary of every note of a document
// (ITovNoteSummary), read at once by LoadNoteSummary; a snapshot that holds
// nothing of the document.
#ifndef TOVPDF_SUMMARY_CPDF_NOTE_SUMMARY_H
#define TOVPDF_SUMMARY_CPDF_NOTE_SUMMARY_H

#include <string>

#include "object/base_object.h"
#include "summary/summary_class_names.h"
#include "summary/summary_reader.h"
#include "tovpdf/tovpdf_summary.h"

class CpdfDocument;

class CpdfNoteSummary : public cmmBaseObject<CpdfNoteSummary, ITovNoteSummary, &glszBNCpdfNoteSummary> {
 public:
  CpdfNoteSummary(tov::summary::SummaryData data, std::string cropFolder) noexcept
      : data_(std::move(data)), cropFolder_(std::move(cropFolder)) {}

  int32_t GetNoteCount() override;
  int32_t GetNote(int32_t index, TovSummaryNote* out) override;
  const tovchar_t* GetNoteText(int32_t index, int32_t field) override;
  int32_t Write(int32_t format, char* dst, int32_t capacity) override;

 private:
  tov::summary::SummaryData data_;
  std::string cropFolder_;
  // The last document written, kept for the second call of the size-first
  // pattern.
  int32_t writtenFormat_ = -1;
  std::string written_;
};

namespace tov::summary {

// Purpose: TovLoadNoteSummary for a document of this module (null: not one).
// Returns: see tovpdf_summary.h. Throws std::bad_alloc.
int32_t LoadNoteSummary(CpdfDocument* document, const TovSummaryOptions* options, ITovNoteSummary** out);

}  // namespace tov::summary

#endif
