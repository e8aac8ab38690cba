// SPDX-License-Identifier: AGPL-3.0-or-later
// Reading every note of a document for its summary: page by page, the
// pages that have annotations loaded as the host would load them, their
// notes with the text under each text mark, the chapter and the page label
// of each, and the crops of ink notes.
#ifndef TOVPDF_SUMMARY_SUMMARY_READER_H
#define TOVPDF_SUMMARY_SUMMARY_READER_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/utf.h"
#include "tovpdf/tovpdf_summary.h"

class CpdfDocument;

namespace tov::summary {

struct SummaryEntry {
  TovSummaryNote note{};
  std::array<tov::platform::Utf16String, 10> texts;  // by TOV_SUMMARY_FIELD_*
};

struct SummaryData {
  int32_t pageCount = 0;
  std::vector<SummaryEntry> notes;
  std::vector<TovOutlineItem> outline;                 // the outline's items in order
  std::vector<tov::platform::Utf16String> titles;      // their titles
  std::vector<int32_t> unreadablePages;                // pages that could not be read (0-based)
};

// Where and how the crops of ink notes go; an empty folder: none.
struct CropRequest {
  std::string folder;  // UTF-8, without a trailing separator
  float zoom = 2.0f;
};

// Purpose: the summary of every note of document (see tovpdf_summary.h).
// Returns: TOV_DONE and *out; TOV_FAILED when a crop cannot be written or
//          the engine fails on the document itself. A page that cannot be
//          loaded or read gives no notes and is named in unreadablePages.
//          Throws std::bad_alloc.
int32_t ReadSummary(CpdfDocument& document, const CropRequest& crops, SummaryData* out);

}  // namespace tov::summary

#endif
