// SPDX-License-Identifier: AGPL-3.0-or-later
#include "summary/cpdf_note_summary.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "document/cpdf_document.h"
#include "engine/boundary.h"
#include "engine/engine_allocator.h"
#include "platform/file_system.h"
#include "platform/utf.h"
#include "summary/summary_format.h"

// Serves a finished note summary by index and as one JSON or Markdown text, and builds such
// summaries. LoadNoteSummary checks the options, reads the whole document into a SummaryData and
// moves that into a new object, so the getters work on stored data alone. Write keeps its last
// text to serve a size query and the copy that follows.
int32_t CpdfNoteSummary::GetNoteCount() { return static_cast<int32_t>(data_.notes.size()); }

int32_t CpdfNoteSummary::GetNote(int32_t index, TovSummaryNote* out) {
  if (out == nullptr || index < 0 || static_cast<size_t>(index) >= data_.notes.size()) return 0;
  *out = data_.notes[static_cast<size_t>(index)].note;
  return 1;
}

const tovchar_t* CpdfNoteSummary::GetNoteText(int32_t index, int32_t field) {
  if (index < 0 || static_cast<size_t>(index) >= data_.notes.size() || field < 0 ||
      field > TOV_SUMMARY_FIELD_SUBTYPE)
    return nullptr;
  // The pointer goes into the object's own string, so it must not be used once the object is gone.
  return data_.notes[static_cast<size_t>(index)].texts[static_cast<size_t>(field)].c_str();
}

int32_t CpdfNoteSummary::Write(int32_t format, char* dst, int32_t capacity) try {
  if (format != TOV_SUMMARY_JSON && format != TOV_SUMMARY_MARKDOWN) return -1;
  if (writtenFormat_ != format) {
    written_ = format == TOV_SUMMARY_JSON ? tov::summary::SummaryJson(data_, cropFolder_)
                                          : tov::summary::SummaryMarkdown(data_, cropFolder_);
    writtenFormat_ = format;
  }
  if (written_.size() > static_cast<size_t>(INT32_MAX)) return -1;
  const int32_t size = static_cast<int32_t>(written_.size());
  // A null dst asks for the size in bytes. The copy adds no terminating zero, and a buffer even
  // one byte short gets -1 and nothing written.
  if (dst == nullptr) return size;
  if (capacity < size) return -1;
  std::memcpy(dst, written_.data(), written_.size());
  return size;
} catch (...) {
  // Forgetting the format makes the next call build the text again.
  writtenFormat_ = -1;
  return tov::engine::AtBoundary(__func__, -1);
}

namespace tov::summary {

int32_t LoadNoteSummary(CpdfDocument* document, const TovSummaryOptions* options, ITovNoteSummary** out) {
  if (out == nullptr) return TOV_E_INVALIDARG;
  *out = nullptr;
  if (document == nullptr || document->Pdf() == nullptr) return TOV_E_INVALIDARG;
  CropRequest crops;
  if (options != nullptr) {
    if (options->size != sizeof(TovSummaryOptions) || options->flags != 0) return TOV_E_INVALIDARG;
    const float zoom = options->cropZoom == 0 ? 2.0f : options->cropZoom;
    // NaN would pass both range comparisons, so isfinite has to reject it.
    if (!std::isfinite(zoom) || zoom < 0.25f || zoom > 16.0f) return TOV_E_INVALIDARG;
    crops.zoom = zoom;
    if (options->cropFolder != nullptr) {
      crops.folder = tov::platform::Utf16ToUtf8(options->cropFolder);
      while (crops.folder.size() > 1 && crops.folder.back() == tov::platform::kPathSeparator) crops.folder.pop_back();
      // With an error_code a folder that cannot be examined counts as no directory instead of
      // throwing.
      std::error_code error;
      if (crops.folder.empty() || !std::filesystem::is_directory(std::filesystem::u8path(crops.folder), error))
        return TOV_E_INVALIDARG;
    }
  }
  SummaryData data;
  // The engine goes on without an object, a font or a glyph it ran out of
  // memory for: a summary read so (a note's text cut short) is not given.
  const tov::engine::ShortfallWatch memory;
  // Until this succeeds without a shortfall, the caller's pointer stays null.
  const int32_t result = ReadSummary(*document, crops, &data);
  if (result != TOV_DONE) return result;
  if (memory.RanShort()) return TOV_FAILED;
  *out = NewObject<CpdfNoteSummary>(std::move(data), crops.folder);
  return TOV_DONE;
}

}  // namespace tov::summary
