// SPDX-License-Identifier: AGPL-3.0-or-later
// The content box (ITovEpaper::GetContentBox): small pages whose painted
// marks are known, and real books against Ghostscript's bbox device.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/open_pdf.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_epaper.h"

namespace {

// Gives the bytes of a one-page PDF. The content is raw page operators, so its y runs up from the
// bottom edge. The default size is the 400 x 500 that the cases below count on.
std::string OnePage(const std::string& content, double width = 400, double height = 500) {
  tovtest::DocSpec spec;
  tovtest::PageSpec page;
  page.width = width;
  page.height = height;
  page.content = content;
  spec.pages.push_back(page);
  return tovtest::MakePdf(spec);
}

// The box of page index of the document at path.
int32_t BoxOf(ITovDocument* doc, int32_t index, StextRect* box) {
  // The index counts from 0. A failed load is noted with EXPECT, since ASSERT cannot be used in a
  // function that returns a value; hence the explicit early return.
  ITovPage* page = doc->LoadPage(index);
  EXPECT_NE(page, nullptr);
  if (page == nullptr) return -100;
  const int32_t result = TovGetEpaper()->GetContentBox(page, box);
  page->Release();
  return result;
}

TEST(ContentBox, CoversThePaintedMarksOnly) {
  // Pages of 400 x 500 points; boxes in page space (from the top-left).
  struct Case {
    const char* name;
    // Drawn with y upwards, while the box below has y downwards: top is 500 - (y + height) and
    // bottom is 500 - y. So "100 290 50 60 re" spans y 290 to 350 and gives top 150, bottom 210.
    std::string content;
    // False when the call must answer TOV_FAILED and clear the box.
    bool painted;
    StextRect box;  // left, right, top, bottom
  };
  // Fills the whole page and leaves the fill colour white, so a case that adds a visible mark has
  // to set its own colour.
  const std::string whitePaper = "1 g 0 0 400 500 re f\n";
  // Two squares give the union of both: x 20 to 340, y 30 to 410, so top 90 and bottom 470. The
  // square beyond the page would reach x 450 and y -50 and is cut at 400 and 500. In the last case
  // the first black square is hidden by white, so what counts is the look of the finished page,
  // not each operator.
  const Case cases[] = {
      {"empty", "", false, {0, 0, 0, 0}},
      {"white background only", whitePaper, false, {0, 0, 0, 0}},
      {"white text on white", whitePaper + "1 g BT /F1 30 Tf 50 200 Td (invisible) Tj ET\n", false, {0, 0, 0, 0}},
      {"a square on a white background", whitePaper + "0 g 100 290 50 60 re f\n", true, {100, 150, 150, 210}},
      {"a grey square and a red one", "0.8 g 20 400 10 10 re f 1 0 0 rg 300 30 40 20 re f\n", true,
       {20, 340, 90, 470}},
      {"a square clipped", "20 20 100 100 re W n 0 g 0 0 400 500 re f\n", true, {20, 120, 380, 480}},
      {"a square beyond the page", "0 g 350 -50 100 100 re f\n", true, {350, 400, 450, 500}},
      {"a hairline", "0 G 0.2 w 100 250 m 300 250 l S\n", true, {100, 300, 249.9f, 250.1f}},
      {"a white mark over a black one", "0 g 10 10 50 50 re f 1 g 0 0 400 500 re f 0 g 200 200 20 20 re f\n",
       true, {200, 220, 280, 300}},
  };
  tovtest::TempDir dir;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ITovDocument* doc = tovtest::OpenPdfBytes(TovGetModule(), dir, std::to_string(n++) + ".pdf", OnePage(c.content));
    ASSERT_NE(doc, nullptr);
    // Starts at -1 so that the zeros checked below can only come from the call.
    StextRect box = {-1, -1, -1, -1};
    const int32_t result = BoxOf(doc, 0, &box);
    doc->Release();
    if (!c.painted) {
      EXPECT_EQ(result, TOV_FAILED);
      EXPECT_EQ(box.left, 0);
      EXPECT_EQ(box.right, 0);
      EXPECT_EQ(box.top, 0);
      EXPECT_EQ(box.bottom, 0);
      continue;
    }
    EXPECT_EQ(result, TOV_DONE);
    // Half a point is more than the hairline's 0.2 thickness, so that case checks that the line is
    // found and where it lies.
    EXPECT_NEAR(box.left, c.box.left, 0.5);
    EXPECT_NEAR(box.right, c.box.right, 0.5);
    EXPECT_NEAR(box.top, c.box.top, 0.5);
    EXPECT_NEAR(box.bottom, c.box.bottom, 0.5);
  }
}

TEST(ContentBox, RefusesWhatIsNotAPage) {
  ITovEpaper* epaper = TovGetEpaper();
  StextRect box = {1, 2, 3, 4};
  EXPECT_EQ(epaper->GetContentBox(nullptr, &box), TOV_E_INVALIDARG);
  tovtest::TempDir dir;
  ITovDocument* doc = tovtest::OpenPdfBytes(TovGetModule(), dir, "a.pdf", OnePage("0 g 1 1 5 5 re f"));
  ASSERT_NE(doc, nullptr);
  // A live object of the module but of the wrong kind: the call must tell it from a page despite
  // the pointer's type.
  EXPECT_EQ(epaper->GetContentBox(reinterpret_cast<ITovPage*>(doc), &box), TOV_E_INVALIDARG);
  ITovPage* page = doc->LoadPage(0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(epaper->GetContentBox(page, nullptr), TOV_E_INVALIDARG);
  page->Release();
  EXPECT_EQ(epaper->GetContentBox(page, &box), TOV_E_INVALIDARG);  // released
  // A refused argument leaves the box alone, unlike a blank page, which sets it to zeros.
  EXPECT_EQ(box.left, 1);
  doc->Release();
}

// Ghostscript's bounding boxes (HiResBoundingBox, points from the bottom-left
// corner) of pages first .. last (1-based).
std::vector<std::vector<double>> GhostscriptBoxes(const std::string& path, int first, int last) {
  // The bbox device prints its boxes on standard error, hence the 2>&1.
  const std::string out = tovtest::RunCapture("(gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox -dFirstPage=" +
                                              std::to_string(first) + " -dLastPage=" + std::to_string(last) +
                                              " " + tovtest::ShellQuote(path) + " 2>&1)");
  std::vector<std::vector<double>> boxes;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    double x0, y0, x1, y1;
    // In a scanf format "%%%%" matches the two percent signs that open the line. Asking for all
    // four numbers skips the whole-number BoundingBox line and other messages, which leaves one
    // entry per page in page order.
    if (std::sscanf(line.c_str(), "%%%%HiResBoundingBox: %lf %lf %lf %lf", &x0, &y0, &x1, &y1) == 4)
      boxes.push_back({x0, y0, x1, y1});
  }
  return boxes;
}

TEST(ContentBox, RealPagesAgreeWithGhostscriptWithinAPoint) {
  int compared = 0;
  for (const char* book : tovtest::kBooks) {
    if (!tovtest::HaveFile(book)) continue;
    SCOPED_TRACE(book);
    ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), book);
    ASSERT_NE(doc, nullptr);
    const int first = 1, last = std::min(8, static_cast<int>(doc->GetPageCount()));
    const auto boxes = GhostscriptBoxes(book, first, last);
    // Boxes are matched to pages by position alone, so one line too few or too many would compare
    // the wrong pages.
    ASSERT_EQ(static_cast<int>(boxes.size()), last - first + 1) << "gs -sDEVICE=bbox";
    for (int i = first; i <= last; ++i) {
      SCOPED_TRACE("page " + std::to_string(i));
      ITovPage* page = doc->LoadPage(i - 1);
      ASSERT_NE(page, nullptr);
      StextRect bounds;
      page->GetBounds(&bounds);
      StextRect box;
      const int32_t result = TovGetEpaper()->GetContentBox(page, &box);
      page->Release();
      const std::vector<double>& gs = boxes[i - first];
      if (gs[2] <= gs[0] || gs[3] <= gs[1]) {  // Ghostscript found nothing painted
        EXPECT_EQ(result, TOV_FAILED);
        continue;
      }
      ASSERT_EQ(result, TOV_DONE);
      // Turns Ghostscript's upward y into page space: on a page 800 high, its upper edge 750
      // becomes top 50.
      const double height = bounds.bottom - bounds.top;
      EXPECT_NEAR(box.left, gs[0], 1.0);
      EXPECT_NEAR(box.right, gs[2], 1.0);
      EXPECT_NEAR(box.top, height - gs[3], 1.0);
      EXPECT_NEAR(box.bottom, height - gs[1], 1.0);
      ++compared;
    }
    doc->Release();
  }
  // Books that are not installed are skipped and blank pages are not counted, so without this
  // check the test could pass having compared nothing.
  EXPECT_GT(compared, 0) << "no real book installed (scripts/install-deps test)";
}

}  // namespace
