// SPDX-License-Identifier: AGPL-3.0-or-later
// The background page-image export: the images it writes (sizes, pixels, every
// kind of file and page), each run in a worker of its own. The record, the
// host's document beside a run, and starts and teardown are in the files of
// page_image_export_threads_test/.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/cpdf_document.h"
#include "module/tovpdf_module.h"
#include "tests/document/page_image_export_threads_test/export_run.h"
#include "tests/support/drawing_pages.h"
#include "tests/support/files.h"
#include "tests/support/give_up_page.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/png_file.h"

namespace exporttest {

using tovtest::TempDir;
using tovtest::U16;
using tovtest::WriteFile;

TEST_F(PageImageExport, PixelSizesFollowTheLongerSide) {
  const struct {
    double w, h;
    int pw, ph;
  } cases[] = {{612, 792, 370, 480}, {842, 595, 480, 339}, {500, 500, 480, 480}, {612.9, 792.4, 370, 480}};
  tovtest::DocSpec spec;
  for (const auto& c : cases) {
    tovtest::PageSpec p;
    p.width = c.w;
    p.height = c.h;
    spec.pages.push_back(p);
  }
  const std::string path = dir_.File("sizes.pdf");
  WriteFile(path, tovtest::MakePdf(spec));
  CpdfDocument* doc = Open(path);
  ASSERT_NE(doc, nullptr);
  Calls calls;
  ASSERT_EQ(doc->StartPageImageExport(&Calls::Callback, &calls, U16(Prefix()).c_str()), 1);
  ASSERT_TRUE(calls.WaitEnd());
  EXPECT_EQ(calls.Pages(), Range(4));
  for (int i = 0; i < 4; ++i) {
    const tovtest::PngInfo info = tovtest::ReadPngInfo(Name(i));
    EXPECT_EQ(info.width, cases[i].pw) << i;
    EXPECT_EQ(info.height, cases[i].ph) << i;
    EXPECT_EQ(info.bitDepth, 8);
    EXPECT_EQ(info.colorType, 6);  // RGBA
  }
  doc->Release();
}

TEST_F(PageImageExport, ImagesAreOpaqueAndRedIsRed) {
  tovtest::DocSpec spec;
  tovtest::PageSpec p;
  p.width = p.height = 480;
  p.content = tovtest::FilledRect(0, 0, 240, 480, 480, 1, 0, 0);
  spec.pages.push_back(p);
  const std::string path = dir_.File("red.pdf");
  WriteFile(path, tovtest::MakePdf(spec));
  CpdfDocument* doc = Open(path);
  Calls calls;
  doc->StartPageImageExport(&Calls::Callback, &calls, U16(Prefix()).c_str());
  ASSERT_TRUE(calls.WaitEnd());
  int w = 0, h = 0;
  const std::vector<uint8_t> px = tovtest::ReadPngRgba(Name(0), &w, &h);
  ASSERT_EQ(w, 480);
  const uint8_t* left = &px[(240 * 480 + 100) * 4];
  const uint8_t* right = &px[(240 * 480 + 400) * 4];
  EXPECT_EQ(std::vector<int>(left, left + 4), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(std::vector<int>(right, right + 4), (std::vector<int>{255, 255, 255, 255}));
  doc->Release();
}

TEST_F(PageImageExport, EveryAlphaIs255OverTransparencyGroups) {
  // Transparency groups over an alpha channel cleared to 255 leave 254 on
  // some pixels; the images are drawn on an opaque backdrop.
  std::string pdf;
  for (const tovtest::DrawingPage& page : tovtest::DrawingPages())
    if (page.kind == tovtest::DrawingKind::kTransparency) pdf = page.pdf;
  const std::string path = dir_.File("groups.pdf");
  WriteFile(path, pdf);
  CpdfDocument* doc = Open(path);
  ASSERT_NE(doc, nullptr);
  Calls calls;
  doc->StartPageImageExport(&Calls::Callback, &calls, U16(Prefix()).c_str());
  ASSERT_TRUE(calls.WaitEnd());
  int w = 0, h = 0;
  const std::vector<uint8_t> px = tovtest::ReadPngRgba(Name(0), &w, &h);
  ASSERT_EQ(w, 370);
  ASSERT_EQ(h, 480);
  long below = 0, coloured = 0;
  for (size_t i = 0; i < px.size() / 4; ++i) {
    below += px[i * 4 + 3] != 255;
    coloured += px[i * 4] != px[i * 4 + 2];
  }
  EXPECT_EQ(below, 0);
  EXPECT_GT(coloured, 10000);  // the groups were drawn
  doc->Release();
}

// A page whose contents make the engine give up (tests/support/give_up_page.h)
// loads with what was recorded before; its image shows the same, with the
// page's annotations over it, and comes in its place among the others.
TEST_F(PageImageExport, APageTheEngineGivesUpOnGetsItsImageWithItsAnnotations) {
  // 200 x 200 points at 480 pixels: the red square's middle is at (120, 120),
  // the blue one's at (360, 120), the stroke's at (360, 360).
  const std::vector<int> red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255},
      white{255, 255, 255, 255};
  const struct {
    const char* name;
    bool inked;
    bool clipped;  // the contents give up inside a clip that misses the stroke
  } cases[] = {{"without annotations", false, false},
               {"with a stroke", true, false},
               {"with a stroke, giving up inside a clip", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool inked = c.inked;
    TempDir dir;
    const std::string prefix = dir.path() + "/thumb-";
    const auto name = [&](int page, bool annotated) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%06d", page);
      return prefix + digits + (annotated ? "A" : "") + ".png";
    };
    const std::string path = dir.File("type3.pdf");
    WriteFile(path, tovtest::SelfUsingType3Pdf(3, 1, c.clipped));
    CpdfDocument* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    ITovPage* page = doc->LoadPage(1);
    ASSERT_NE(page, nullptr);
    if (inked) {
      // Unsaved: the export draws the page as it is now.
      const TovPoint stroke[] = {{110, 150}, {130, 150}, {150, 150}, {170, 150}, {190, 150}};
      const int32_t color[] = {0, 255, 0};
      ASSERT_NE(page->GetAnnotManager()->AddInk(stroke, 5, color, 4.0f), nullptr);
    }
    Calls calls;
    ASSERT_EQ(doc->StartPageImageExport(&Calls::Callback, &calls, U16(prefix).c_str()), 1);
    ASSERT_TRUE(calls.WaitEnd());
    EXPECT_EQ(calls.Pages(), Range(3));
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const bool annotated = inked && i == 1;
      EXPECT_FALSE(tovtest::FileExists(name(i, !annotated)));
      tovchar_t buf[512];
      uint8_t flag = 9;
      ASSERT_EQ(doc->GetPageImagePath(i, buf, &flag), 1);
      EXPECT_EQ(tovtest::U8(buf), name(i, annotated));
      EXPECT_EQ(flag, annotated ? 1 : 0);
      int w = 0, h = 0;
      const std::vector<uint8_t> px = tovtest::ReadPngRgba(name(i, annotated), &w, &h);
      ASSERT_EQ(w, 480);
      ASSERT_EQ(h, 480);
      const auto at = [&](int x, int y) {
        const uint8_t* p = &px[(static_cast<size_t>(y) * 480 + x) * 4];
        return std::vector<int>(p, p + 4);
      };
      EXPECT_EQ(at(120, 120), red);
      // The blue square comes after the text the engine gave up on.
      EXPECT_EQ(at(360, 120), i == 1 ? white : blue);
      EXPECT_EQ(at(360, 360), annotated ? green : white);
    }
    page->Release();
    doc->Release();
  }
}

// Files that a document of the run's own cannot read as the host's document
// did (a password the module does not keep, a cross-reference table the
// engine repairs, an update cut short after the revision the host reads) are
// read from the host's document; one encrypted without a
// user password is read from the file. Every page gets its image either way.
TEST_F(PageImageExport, EveryKindOfFileGetsItsImages) {
  constexpr int kPages = 12;
  const tovtest::DocSpec spec = BlueSquarePages(kPages);
  tovtest::DocSpec broken = BlueSquarePages(kPages);
  broken.brokenXref = true;
  const struct {
    const char* name;
    std::string bytes;
    const char* password;
  } cases[] = {
      {"plain", tovtest::MakePdf(spec), nullptr},
      {"user password", tovtest::EncryptPdf(tovtest::MakePdf(spec), "secret"), "secret"},
      {"no user password", tovtest::EncryptPdf(tovtest::MakePdf(spec), ""), nullptr},
      {"repaired", tovtest::MakePdf(broken), nullptr},
      // A save cut short: the host's document is the revision before it.
      {"torn update at the end",
       tovtest::MakePdf(spec) + "\n3 0 obj\n<< /Type /Page /MediaBox [0 0 10 10] >>\nendobj\nxref\n0 1\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("file.pdf");
    WriteFile(path, c.bytes);
    CpdfDocument* doc = NewObject<CpdfDocument>(CTovpdfModule::Instance()->Engine());
    ASSERT_EQ(CpdfDocument::OpenWithReason(doc, U16(path).c_str(), c.password), 0);
    Calls calls;
    const std::string prefix = dir.path() + "/thumb-";
    ASSERT_EQ(doc->StartPageImageExport(&Calls::Callback, &calls, U16(prefix).c_str()), 1);
    ASSERT_TRUE(calls.WaitEnd());
    EXPECT_EQ(calls.Pages(), Range(kPages));
    for (int i = 0; i < kPages; ++i) {
      tovchar_t buf[512];
      ASSERT_EQ(doc->GetPageImagePath(i, buf, nullptr), 1) << i;
      int w = 0, h = 0;
      const std::vector<uint8_t> px = tovtest::ReadPngRgba(tovtest::U8(buf), &w, &h);
      ASSERT_EQ(w, 480);
      const uint8_t* square = &px[(static_cast<size_t>(96) * 480 + 96) * 4];
      EXPECT_EQ(std::vector<int>(square, square + 4), (std::vector<int>{0, 0, 255, 255})) << i;
    }
    doc->Release();
  }
}

TEST_F(PageImageExport, PageWithoutValidSizeGetsNothing) {
  tovtest::DocSpec spec;
  spec.pages.resize(3);
  // (The engine itself turns a media box under one point into 1 x 1.)
  spec.pages[1].width = 1;
  spec.pages[1].height = 1000;  // 1 * 480 / 1000 truncates to 0
  spec.pages[2].width = 2000;
  spec.pages[2].height = 1;
  const std::string path = dir_.File("tiny.pdf");
  WriteFile(path, tovtest::MakePdf(spec));
  CpdfDocument* doc = Open(path);
  Calls calls;
  doc->StartPageImageExport(&Calls::Callback, &calls, U16(Prefix()).c_str());
  ASSERT_TRUE(calls.WaitEnd());
  EXPECT_EQ(calls.Pages(), std::vector<int>{0});
  EXPECT_FALSE(tovtest::FileExists(Name(1)));
  EXPECT_FALSE(tovtest::FileExists(Name(2)));
  doc->Release();
}

TEST_F(PageImageExport, ARunOverAPageCountTheTreeDoesNotHoldEnds) {
  // One page under a root that counts 9,999,999,999.
  tovtest::PdfBuilder b;
  const int catalog = b.Add("<< /Type /Catalog /Pages 2 0 R >>");
  b.Add("<< /Type /Pages /Kids [3 0 R] /Count 9999999999 >>");
  b.Add("<< /Type /Page /MediaBox [0 0 300 200] >>");
  const std::string path = dir_.File("claims.pdf");
  WriteFile(path, b.Build(catalog));
  CpdfDocument* doc = Open(path);
  ASSERT_NE(doc, nullptr);
  Calls calls;
  ASSERT_EQ(doc->StartPageImageExport(&Calls::Callback, &calls, U16(Prefix()).c_str()), 1);
  ASSERT_TRUE(calls.WaitEnd(5s));
  EXPECT_EQ(calls.Pages(), Range(1));
  EXPECT_EQ(tovtest::ReadPngInfo(Name(0)).width, 480);
  EXPECT_FALSE(std::filesystem::exists(Name(1)));
  doc->Release();
}

}  // namespace exporttest
