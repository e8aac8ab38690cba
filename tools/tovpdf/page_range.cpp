// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tovpdf/page_range.h"

#include <algorithm>
#include <cstdlib>

namespace cli {

// Turns page numbers typed from 1 into 0-based indexes checked against the document's page count.
// ParsePageNumber takes one page and ParsePageList a comma-separated list; both read their numbers
// through OnePage, so the same limits and messages hold for both. ExpandPages then flattens the
// parsed spans into single pages. A failed parse comes back as false with a message in *error, and
// nothing here ends the command.
std::string PagesOfDocument(int32_t count) {
  if (count == 1) return "page 1";
  return "pages 1 to " + std::to_string(count);
}

namespace {

const char kForm[] =
    "pages are numbers from 1, N for the last page, joined by - for a range and , between "
    "ranges (like 1-5,8 or 3-N)";

// One page of an item: digits or "N". Sets *error and returns false for
// anything else or a page outside 1..count.
bool OnePage(const std::string& text, int32_t count, int32_t* index, std::string* error) {
  if (text == "N") {
    *index = count - 1;
    return true;
  }
  // Checked before strtoull, which would itself accept leading blanks and a sign.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
    *error = "'" + text + "' is not a page: " + kForm;
    return false;
  }
  // More digits than any page count has: outside the document.
  const size_t digits = text.size() - std::min(text.find_first_not_of('0'), text.size());
  // Leading zeros are not counted: "0005" has one digit and reads as 5. Above 12 digits the
  // largest value stands in, so the range check below refuses it without a conversion that could
  // overflow.
  const unsigned long long value = digits > 12 ? ~0ull : std::strtoull(text.c_str(), nullptr, 10);
  if (value == 0) {
    *error = "there is no page 0: the first page is 1";
    return false;
  }
  // With 10 pages, "0012" is reported as page 12, its leading zeros cut off.
  if (value > static_cast<unsigned long long>(count)) {
    *error = "page " + text.substr(text.size() - std::max<size_t>(digits, 1)) +
             " is outside the document, which has " + PagesOfDocument(count);
    return false;
  }
  *index = static_cast<int32_t>(value - 1);
  return true;
}

}  // namespace

bool ParsePageNumber(const std::string& text, int32_t count, int32_t* index, std::string* error) {
  if (text.find_first_of(",-") != std::string::npos) {
    *error = "'" + text + "': give one page here, a number from 1 or N for the last page";
    return false;
  }
  return OnePage(text, count, index, error);
}

bool ParsePageList(const std::string& text, int32_t count, std::vector<PageSpan>* spans,
                   std::string* error) {
  // After a failure spans may still hold the items before the bad one, so use it only when the
  // result is true.
  spans->clear();
  if (text.empty()) {
    *error = "no pages given: " + std::string(kForm);
    return false;
  }
  size_t at = 0;
  while (true) {
    const size_t comma = text.find(',', at);
    const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    // Catches "1,,2" and also "1,": after the last comma at equals the size, and substr gives an
    // empty item.
    if (item.empty()) {
      *error = "an empty item in '" + text + "': " + kForm;
      return false;
    }
    const size_t dash = item.find('-');
    PageSpan span{};
    if (dash == std::string::npos) {
      if (!OnePage(item, count, &span.first, error)) return false;
      span.last = span.first;
    } else {
      // Refuses "-3", "3-" and "1-2-3", so both halves below are non-empty and hold no dash.
      if (dash == 0 || dash + 1 == item.size() || item.find('-', dash + 1) != std::string::npos) {
        *error = "'" + item + "' is not a range: " + kForm;
        return false;
      }
      if (!OnePage(item.substr(0, dash), count, &span.first, error) ||
          !OnePage(item.substr(dash + 1), count, &span.last, error))
        return false;
    }
    spans->push_back(span);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return true;
}

std::vector<int32_t> ExpandPages(const std::vector<PageSpan>& spans) {
  std::vector<int32_t> pages;
  for (const PageSpan& s : spans) {
    const int32_t step = s.first <= s.last ? 1 : -1;
    // Stops on equality, after the push, so one loop serves both directions and a single page.
    // "5-1" gives 4, 3, 2, 1, 0; pages named twice are kept twice.
    for (int32_t p = s.first;; p += step) {
      pages.push_back(p);
      if (p == s.last) break;
    }
  }
  return pages;
}

}  // namespace cli
