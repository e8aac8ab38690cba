// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/incremental_save.h"

#include "engine/engine_version.h"

namespace tov::engine {

// The null test comes first because the later operands read through pdf. The other functions here
// dereference pdf unchecked, so callers need a non-null document before using them.
bool HasCrossReferenceSection(const pdf_document* pdf) noexcept {
  return pdf != nullptr && pdf->xref_sections != nullptr && pdf->num_xref_sections >= 1;
}

fz_stream* DocumentFile(const pdf_document* pdf) noexcept { return pdf->file; }

int64_t DocumentFileSize(const pdf_document* pdf) noexcept { return pdf->file_size; }

void SetFileSizeIfUnknown(pdf_document* pdf, int64_t size) noexcept {
  // A positive size is never overwritten, and a size of 0 or -1 (a failed lookup) changes nothing.
  if (pdf->file_size <= 0 && size > 0) pdf->file_size = size;
}

bool WasRepaired(const pdf_document* pdf) noexcept { return pdf->repair_attempted != 0; }

WriteState CaptureWriteState(const pdf_document* pdf) noexcept {
  WriteState state;
  state.startxref = pdf->startxref;
  // Capture before HideFileFromComparison: taken after it, this would hold 0, and a restore would
  // put 0 back as the size.
  state.fileSize = pdf->file_size;
  state.xrefBase = pdf->xref_base;
  state.disallowNewIncrements = pdf->disallow_new_increments;
  state.repairAttempted = pdf->repair_attempted;
  state.numIncrementalSections = pdf->num_incremental_sections;
  return state;
}

void RestoreWriteState(pdf_document* pdf, const WriteState& state) noexcept {
  pdf->startxref = state.startxref;
  pdf->file_size = state.fileSize;
  pdf->xref_base = state.xrefBase;
  pdf->disallow_new_increments = state.disallowNewIncrements;
  pdf->repair_attempted = state.repairAttempted;
  pdf->num_incremental_sections = state.numIncrementalSections;
  // Not part of WriteState: the flag is cleared outright, whatever it was at capture.
  pdf->save_in_progress = 0;
}

void FinishWholeWrite(pdf_document* pdf, int64_t xrefOffset) noexcept {
  pdf->startxref = xrefOffset;
  pdf->repair_attempted = 0;
}

int64_t HideFileFromComparison(pdf_document* pdf) noexcept {
  // The returned value is the only copy. With a size of 5000, a second call before RestoreFileSize
  // would return 0.
  const int64_t size = pdf->file_size;
  pdf->file_size = 0;
  return size;
}

void RestoreFileSize(pdf_document* pdf, int64_t size) noexcept { pdf->file_size = size; }

void RetireWrittenSection(pdf_document* pdf) noexcept {
  // Only the counter changes; xref_sections and num_xref_sections keep the section in place.
  if (pdf->num_incremental_sections > 0) pdf->num_incremental_sections = 0;
}

}  // namespace tov::engine
