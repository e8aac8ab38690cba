// SPDX-License-Identifier: AGPL-3.0-or-later
// Page numbers as the user writes them on the command line: from 1, as in
// every other PDF tool, with "N" for the last page and ranges where a command
// takes several pages ("1-5,8", "3-N", "5-1" backwards). The module counts
// pages from 0; these functions turn one into the other.
#ifndef TOVPDF_TOOLS_PAGE_RANGE_H
#define TOVPDF_TOOLS_PAGE_RANGE_H

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// A run of pages, 0-based and inclusive; first > last runs backwards.
struct PageSpan {
  int32_t first;
  int32_t last;
};

// Parses "1-5,8,N" for a document of count pages (count >= 1): items joined
// by commas, each a page or two pages joined by "-"; a page is a number from
// 1 to count or "N" (the last page). Returns true and the spans in the order
// written; false and a message for anything else (an empty item, 0, a sign,
// a page beyond count, text that is not a page).
bool ParsePageList(const std::string& text, int32_t count, std::vector<PageSpan>* spans,
                   std::string* error);

// One page: a number from 1 to count or "N". Returns true and the 0-based
// index; false and a message otherwise.
bool ParsePageNumber(const std::string& text, int32_t count, int32_t* index, std::string* error);

// The pages of the spans, 0-based, in order.
std::vector<int32_t> ExpandPages(const std::vector<PageSpan>& spans);

// "pages 1 to 3" / "page 1" for messages, 1-based.
std::string PagesOfDocument(int32_t count);

}  // namespace cli

#endif
