// SPDX-License-Identifier: AGPL-3.0-or-later
// Page numbers of the command line: from 1, N for the last, ranges and
// lists; and the PDF dates that info prints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef TOVPDF_TEST_CLI
#include "tovpdf/page_range.h"
#include "tovpdf/pdf_date.h"
#endif

namespace {

#ifdef TOVPDF_TEST_CLI

// Checks the host's parsing of page lists, single page numbers and PDF dates by calling its
// functions directly, without starting a process. Each table row pairs an input with its result;
// for page lists, an empty result means that the text must be refused with a given message. The
// parsers work with 0-based indexes while the table holds page numbers as typed.
struct ListCase {
  const char* text;
  int32_t count;
  std::vector<int32_t> pages;  // 1-based; empty: refused
  const char* message;         // a part of the refusal
};

TEST(PageRange, ParsesListsAndRefusesWhatIsNoPage) {
  // N stands for the page count and a range keeps its direction, so 'N-2' of 4 pages gives 4, 3,
  // 2. Repeated pages stay repeated. A number too large for 32 bits must be quoted as typed, not
  // wrapped into some valid page.
  const ListCase cases[] = {
      {"1", 3, {1}, ""},
      {"N", 3, {3}, ""},
      {"N", 1, {1}, ""},
      {"1-3", 5, {1, 2, 3}, ""},
      {"1-5,8", 10, {1, 2, 3, 4, 5, 8}, ""},
      {"3-N", 5, {3, 4, 5}, ""},
      {"3-1", 5, {3, 2, 1}, ""},
      {"N-2", 4, {4, 3, 2}, ""},
      {"007", 10, {7}, ""},
      {"2,2", 3, {2, 2}, ""},
      {"", 3, {}, "no pages given"},
      {"0", 3, {}, "there is no page 0"},
      {"0-2", 3, {}, "there is no page 0"},
      {"4", 3, {}, "page 4 is outside the document, which has pages 1 to 3"},
      {"2", 1, {}, "page 2 is outside the document, which has page 1"},
      {"1-4", 3, {}, "page 4 is outside"},
      {"99999999999999999999", 3, {}, "page 99999999999999999999 is outside"},
      {"2147483648", 2147483647, {}, "page 2147483648 is outside"},
      {"-1", 3, {}, "'-1' is not a range"},
      {"1-", 3, {}, "'1-' is not a range"},
      {"1--2", 3, {}, "'1--2' is not a range"},
      {"1-2-3", 3, {}, "'1-2-3' is not a range"},
      {"1,,2", 3, {}, "an empty item"},
      {"1,", 3, {}, "an empty item"},
      {"a", 3, {}, "'a' is not a page"},
      {"n", 3, {}, "'n' is not a page"},
      {"1.5", 3, {}, "'1.5' is not a page"},
      {" 1", 3, {}, "' 1' is not a page"},
      {"+1", 3, {}, "'+1' is not a page"},
      {"1e2", 300, {}, "'1e2' is not a page"},
  };
  for (const ListCase& c : cases) {
    std::vector<cli::PageSpan> spans;
    std::string error;
    const bool ok = cli::ParsePageList(c.text, c.count, &spans, &error);
    EXPECT_EQ(ok, !c.pages.empty()) << "'" << c.text << "': " << error;
    if (ok) {
      std::vector<int32_t> pages = cli::ExpandPages(spans);
      // Back from indexes to page numbers: 0, 1, 2 becomes 1, 2, 3.
      for (int32_t& p : pages) ++p;
      EXPECT_EQ(pages, c.pages) << c.text;
    } else {
      EXPECT_NE(error.find(c.message), std::string::npos) << "'" << c.text << "': " << error;
    }
  }
}

TEST(PageRange, OnePageTakesNoRange) {
  // Starts at a value that no page has, so a success that leaves the index unwritten shows.
  int32_t index = -1;
  std::string error;
  EXPECT_TRUE(cli::ParsePageNumber("2", 3, &index, &error));
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(cli::ParsePageNumber("N", 3, &index, &error));
  EXPECT_EQ(index, 2);
  // '1-2' and '1,2' are good lists but not one page; 0 and 4 lie outside 1 to 3.
  for (const char* refused : {"1-2", "1,2", "0", "4", "", "x"})
    EXPECT_FALSE(cli::ParsePageNumber(refused, 3, &index, &error)) << refused;
}

TEST(PdfDate, BecomesIso8601) {
  // Missing parts take their lowest value, so 'D:2023' becomes 1 January at midnight, and a date
  // without an offset gets none. Text that is no valid date comes back unchanged, prefix included.
  const std::pair<const char*, const char*> cases[] = {
      {"D:20231201103000+01'00'", "2023-12-01T10:30:00+01:00"},
      {"D:19981223195200-08'00", "1998-12-23T19:52:00-08:00"},
      {"D:20231201103000Z", "2023-12-01T10:30:00Z"},
      {"D:20231201103000Z00'00'", "2023-12-01T10:30:00Z"},
      {"20231201", "2023-12-01T00:00:00"},
      {"D:2023", "2023-01-01T00:00:00"},
      {"", ""},
      {"yesterday", "yesterday"},
      {"D:20231301", "D:20231301"},  // no 13th month: as it is
      {"D:20231201103000+25'00'", "D:20231201103000+25'00'"},
  };
  for (const auto& c : cases) EXPECT_EQ(cli::PdfDateToIso(c.first), c.second) << c.first;
}

#else
// Without the host its headers are not included and the tests above cannot compile; this one
// leaves a visible skip in the report instead.
TEST(PageRange, NeedsTheTools) { GTEST_SKIP() << "the command-line host is not built"; }
#endif

}  // namespace
