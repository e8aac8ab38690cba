// SPDX-License-Identifier: AGPL-3.0-or-later
// The flattened copy: drawn by MuPDF, by Poppler and by PDFium, each page of
// the copy looks as the original does with its annotations (within
// anti-aliasing),
// the flattened annotations are gone, links and hidden annotations stay,
// and the original's bytes do not change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/mutool.h"
#include "tests/support/oracles.h"
#include "tests/support/peer_readers.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/poppler.h"
#include "tovpdf/tovpdf_pages.h"

using tovtest::TempDir;

namespace {

// Two pages of text. Page 1: a square (red frame), a stamp (blue box, its
// form scaled into its rectangle), an ink stroke with a pop-up, a link and
// a hidden green box; page 2: a text note whose appearance has its own
// matrix.
std::string Annotated(int* flattenable) {
  tovtest::DocSpec spec;
  spec.pages.resize(2);
  spec.pages[0].content = tovtest::TextLine(72, 100, 792, 18, "Flattened notes stay visible");
  spec.pages[1].content = tovtest::TextLine(72, 100, 792, 18, "The second page");
  spec.pages[0].annots = {
      "<< /Type /Annot /Subtype /Square /Rect [100 500 200 560] /NM (sq) /AP << /N @SQ@ >> >>",
      "<< /Type /Annot /Subtype /Stamp /Rect [300 500 400 600] /NM (st) /AP << /N @ST@ >> >>",
      "<< /Type /Annot /Subtype /Ink /Rect [100 300 300 400] /NM (ink) /Popup @POP@ /AP << /N @INK@ >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [72 680 300 700] /Border [0 0 0] /Dest [@P1@ /Fit] >>",
      "<< /Type /Annot /Subtype /Square /Rect [400 200 450 250] /F 2 /NM (hidden) /AP << /N @HID@ >> >>",
  };
  spec.pages[1].annots = {
      "<< /Type /Annot /Subtype /Text /Rect [200 400 230 430] /NM (tx) /AP << /N @TX@ >> >>",
  };
  *flattenable = 4;
  std::string pdf = tovtest::MakePdf(spec);
  // The appearance streams are appended as objects 900 and up.
  struct Ap {
    const char* tag;
    int number;
    std::string dict;
    std::string data;
  };
  const std::vector<Ap> aps = {
      {"@SQ@", 900, "/Type /XObject /Subtype /Form /BBox [0 0 100 60]", "1 0 0 RG 4 w 2 2 96 56 re S"},
      {"@ST@", 901, "/Type /XObject /Subtype /Form /BBox [0 0 50 50]", "0 0 1 rg 0 0 50 50 re f"},
      {"@INK@", 902, "/Type /XObject /Subtype /Form /BBox [100 300 300 400]",
       "0 0.5 0 RG 3 w 1 J 110 310 m 200 390 l 290 320 l S"},
      {"@HID@", 903, "/Type /XObject /Subtype /Form /BBox [0 0 50 50]", "0 1 0 rg 0 0 50 50 re f"},
      {"@TX@", 904, "/Type /XObject /Subtype /Form /BBox [0 0 30 30] /Matrix [0 1 -1 0 30 0]",
       "1 0.5 0 rg 0 0 30 15 re f"},
  };
  std::string objects;
  for (const Ap& ap : aps) {
    size_t at;
    while ((at = pdf.find(ap.tag)) != std::string::npos)
      pdf.replace(at, std::string(ap.tag).size(), std::to_string(ap.number) + " 0 R");
    objects += std::to_string(ap.number) + " 0 obj\n<< " + ap.dict + " /Length " + std::to_string(ap.data.size()) +
               " >>\nstream\n" + ap.data + "\nendstream\nendobj\n";
  }
  size_t at;
  while ((at = pdf.find("@POP@")) != std::string::npos) pdf.replace(at, 5, "905 0 R");
  objects += "905 0 obj\n<< /Type /Annot /Subtype /Popup /Rect [300 300 400 400] >>\nendobj\n";
  pdf.insert(pdf.rfind("\nxref") + 1, objects);
  // Offsets changed: the engine writes the fixture again with a correct table.
  return tovtest::RewritePdf(pdf, "");
}

// Pixels whose channels differ by more than 8 levels (of 255): anti-aliasing
// along an edge, no more. On this fixture all three readers draw the copy
// within those 8 levels of the original everywhere.
int DifferentPixels(const tovtest::RgbImage& a, const tovtest::RgbImage& b) {
  if (a.width != b.width || a.height != b.height) return -1;
  int count = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      for (int c = 0; c < 3; ++c)
        if (std::abs(a.at(x, y)[c] - b.at(x, y)[c]) > 8) {
          ++count;
          break;
        }
  return count;
}

const char kNames[] = R"(
var doc = new Document(scriptArgs[0]);
var out = [];
for (var i = 0; i < doc.countPages(); ++i) {
  var page = doc.loadPage(i);
  var names = page.getAnnotations().map(function (a) { return a.getType(); });
  out.push({annots: names, links: page.getLinks().length});
}
print(JSON.stringify(out));
)";

TEST(FlattenedCopy, LooksAsTheOriginalWithItsAnnotationsToMuPdfPopplerAndPdfium) {
  TempDir dir;
  const std::string book = dir.File("book.pdf");
  const std::string copy = dir.File("shared.pdf");
  int flattenable = 0;
  const std::string original = Annotated(&flattenable);
  tovtest::WriteFile(book, original);
  const std::u16string in = tovtest::U16(book), out = tovtest::U16(copy);
  ASSERT_EQ(TovWriteFlattenedCopy(in.c_str(), out.c_str()), flattenable);
  EXPECT_EQ(tovtest::ReadFile(book), original);
  EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + tovtest::ShellQuote(copy)), 0);

  const nlohmann::json left = nlohmann::json::parse(tovtest::MutoolRun(kNames, {copy}), nullptr, false);
  ASSERT_TRUE(left.is_array()) << tovtest::MutoolRun(kNames, {copy});
  ASSERT_EQ(left.size(), 2u);
  // Only the hidden square is left as an annotation (and the link).
  EXPECT_EQ(left[0]["annots"], nlohmann::json::array({"Square"}));
  EXPECT_EQ(left[0]["links"], 1);
  EXPECT_EQ(left[1]["annots"], nlohmann::json::array());

  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    const tovtest::RgbImage mupdfBefore = tovtest::RenderWithMutool(book, page, 1.0f);
    const tovtest::RgbImage mupdfAfter = tovtest::RenderWithMutool(copy, page, 1.0f);
    ASSERT_TRUE(mupdfBefore.ok() && mupdfAfter.ok());
    EXPECT_LE(DifferentPixels(mupdfBefore, mupdfAfter), 20);
    const tovtest::RgbImage popplerBefore = tovtest::RenderWithPoppler(book, page);
    const tovtest::RgbImage popplerAfter = tovtest::RenderWithPoppler(copy, page);
    ASSERT_TRUE(popplerBefore.ok() && popplerAfter.ok());
    EXPECT_LE(DifferentPixels(popplerBefore, popplerAfter), 20);
    // PDFium draws the original's annotations from their appearances too.
    if (tovtest::HavePeerReaders()) {
      const tovtest::RgbImage pdfiumBefore = tovtest::RenderWithPdfium(book, page);
      const tovtest::RgbImage pdfiumAfter = tovtest::RenderWithPdfium(copy, page);
      ASSERT_TRUE(pdfiumBefore.ok() && pdfiumAfter.ok());
      EXPECT_LE(DifferentPixels(pdfiumBefore, pdfiumAfter), 20);
      if (page == 0) {
        EXPECT_GT(pdfiumAfter.Count(300, 192, 400, 292, 0, 0, 255), 5000);
      }
      // And lists no annotation of the flattened kinds in the copy.
      const nlohmann::json listed = tovtest::PdfiumAnnotations(copy, page);
      ASSERT_TRUE(listed.is_array());
      for (const auto& a : listed) {
        const std::string subtype = a["subtype"].get<std::string>();
        EXPECT_TRUE(subtype == "Link" || (subtype == "Square" && a["nm"] == "hidden")) << subtype;
      }
    }
    // The annotations are there to be seen (not a blank comparison).
    if (page == 0) {
      EXPECT_GT(mupdfAfter.Count(300, 192, 400, 292, 0, 0, 255), 5000);   // the stamp, blue
      EXPECT_GT(popplerAfter.Count(300, 192, 400, 292, 0, 0, 255), 5000);
      EXPECT_EQ(mupdfAfter.Count(400, 542, 450, 592, 0, 255, 0), 0);      // hidden stays hidden
    }
  }
}

TEST(FlattenedCopy, RefusalsLeaveEveryFileAsItWas) {
  TempDir dir;
  const std::string book = dir.File("book.pdf");
  int flattenable = 0;
  tovtest::WriteFile(book, Annotated(&flattenable));
  const std::u16string in = tovtest::U16(book);
  EXPECT_EQ(TovWriteFlattenedCopy(nullptr, in.c_str()), TOV_E_INVALIDARG);
  EXPECT_EQ(TovWriteFlattenedCopy(in.c_str(), nullptr), TOV_E_INVALIDARG);
  EXPECT_EQ(TovWriteFlattenedCopy(in.c_str(), in.c_str()), TOV_E_INVALIDARG);
  const std::u16string missing = tovtest::U16(dir.File("none.pdf")), out = tovtest::U16(dir.File("out.pdf"));
  EXPECT_EQ(TovWriteFlattenedCopy(missing.c_str(), out.c_str()), TOV_E_OPEN_FAILED);
  EXPECT_FALSE(tovtest::FileExists(dir.File("out.pdf")));
  const std::u16string nowhere = tovtest::U16(dir.File("no-folder/out.pdf"));
  EXPECT_EQ(TovWriteFlattenedCopy(in.c_str(), nowhere.c_str()), TOV_FAILED);
  const std::string locked = dir.File("locked.pdf");
  tovtest::WriteFile(locked, tovtest::EncryptPdf(tovtest::ReadFile(book), "secret"));
  const std::u16string lockedIn = tovtest::U16(locked);
  EXPECT_EQ(TovWriteFlattenedCopy(lockedIn.c_str(), out.c_str()), TOV_E_NEEDS_PASSWORD);
  EXPECT_FALSE(tovtest::FileExists(dir.File("out.pdf")));
  // A file already at the target stays until the copy is whole, then is replaced.
  tovtest::WriteFile(dir.File("out.pdf"), "old");
  EXPECT_EQ(TovWriteFlattenedCopy(in.c_str(), out.c_str()), flattenable);
  EXPECT_EQ(tovtest::ReadFile(dir.File("out.pdf")).rfind("%PDF-", 0), 0u);
}

}  // namespace
