// SPDX-License-Identifier: AGPL-3.0-or-later
// Which outline item (chapter) holds a note on a page.
#ifndef TOVPDF_SUMMARY_CHAPTER_RULE_H
#define TOVPDF_SUMMARY_CHAPTER_RULE_H

#include <cstdint>
#include <vector>

#include "tovpdf/tovpdf_reader.h"

namespace tov::summary {

// Purpose: the chapter of a note on page `pageIndex`.
// Params:  items - the outline in reading order (TovOutlineItem's order)
// Returns: of the items whose target page is 0 .. pageIndex, the index of
//          the one whose target page is the greatest, and of several on that
//          page the last in order; -1 when there is none.
int32_t ChapterOf(const std::vector<TovOutlineItem>& items, int32_t pageIndex);

// Purpose: the indices from the top item down to item `index` (its
//          parents first); empty for -1.
std::vector<int32_t> ChapterPath(const std::vector<TovOutlineItem>& items, int32_t index);

}  // namespace tov::summary

#endif
