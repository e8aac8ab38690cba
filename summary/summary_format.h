// SPDX-License-Identifier: AGPL-3.0-or-later
// The summary of a document's notes as JSON and as Markdown (the layouts
// ITovNoteSummary::Write documents).
#ifndef TOVPDF_SUMMARY_SUMMARY_FORMAT_H
#define TOVPDF_SUMMARY_SUMMARY_FORMAT_H

#include <cstdint>
#include <string>

#include "summary/summary_reader.h"

namespace tov::summary {

// Purpose: the summary as a JSON document (UTF-8, indented, ending in a
//          line feed). cropFolder is the folder the crops went to (UTF-8,
//          "" for none). Throws std::bad_alloc.
std::string SummaryJson(const SummaryData& data, const std::string& cropFolder);

// Purpose: the summary as Markdown (UTF-8); crops are linked as
//          cropFolder/name. Throws std::bad_alloc.
std::string SummaryMarkdown(const SummaryData& data, const std::string& cropFolder);

// Purpose: seconds since 1970 UTC as ISO 8601 ("2026-12-21T21:00:00Z").
std::string IsoTime(int64_t seconds);

// Purpose: "#rrggbb" of a colour of 1 (grey), 3 (RGB) or 4 (CMYK, naively)
//          components 0..1; "" for none.
std::string HexColour(const float* colour, int32_t count);

}  // namespace tov::summary

#endif
