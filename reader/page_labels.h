// SPDX-License-Identifier: AGPL-3.0-or-later
// Page labels: the numbers a book prints on its pages (i, ii, 1, 2, A-1 ...).
//
// The document's /PageLabels number tree maps the first page of each range
// to a label dictionary: /S the numbering style (/D decimal, /R and /r upper
// and lower roman, /A and /a upper and lower letters; none: the prefix
// alone), /P a prefix and /St the number of the range's first page (1 when
// missing). A page's label is that of the range with the greatest first page
// not after it: the prefix followed by its number, counted from /St. The
// engine of this version reads no page labels, so the tree is read here.
#ifndef TOVPDF_READER_PAGE_LABELS_H
#define TOVPDF_READER_PAGE_LABELS_H

#include <mupdf/fitz.h>

#include <cstdint>
#include <vector>

#include "platform/utf.h"

namespace tov::reader {

struct LabelRange {
  int32_t firstPage = 0;  // 0-based page index where the range starts
  char style = 0;         // 'D', 'R', 'r', 'A', 'a', or 0 for none
  tov::platform::Utf16String prefix;
  int32_t start = 1;      // the number of the range's first page
};

// Kids levels and entries read at most: beyond any real book, and what keeps
// a crafted tree from costing time without end.
constexpr int kMaxLabelTreeDepth = 32;
constexpr int kMaxLabelRanges = 1 << 16;

// The ranges of doc's page-label tree, sorted by first page, keeping only
// those that start on a page of the document (0 .. pageCount - 1); for two
// ranges on one page the first met wins. Empty when the document has none.
// False when the engine failed before the first range. Each tree node is read
// once (loops are cut). The caller holds the document lock. Throws
// std::bad_alloc.
bool ReadPageLabels(fz_context* ctx, fz_document* doc, int32_t pageCount,
                    std::vector<LabelRange>* out);

// The label of page `index` given the ranges (sorted by first page): the page
// number from 1 when there are no ranges and for a page before the first
// range (a tree that lacks the key 0 its format requires), as qpdf does.
tov::platform::Utf16String PageLabel(const std::vector<LabelRange>& ranges, int32_t index);

// n (at least 1) in a style: decimal, roman (thousands as repeated M), or
// letters (1 = A, 26 = Z, 27 = AA, 28 = BB: the letter repeated once more for
// every 26). Style 0: empty.
tov::platform::Utf16String FormatPageNumber(char style, int64_t n);

}  // namespace tov::reader

#endif
