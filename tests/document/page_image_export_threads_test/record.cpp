// SPDX-License-Identifier: AGPL-3.0-or-later
// The background page-image export's record: entries and callbacks in page
// order, images that exist reused (only whole ones), the path and prefix
// queries.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <atomic>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "document/cpdf_document.h"
#include "module/tovpdf_module.h"
#include "tests/document/page_image_export_threads_test/export_run.h"
#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/pictures.h"
#include "tests/support/png_file.h"

namespace exporttest {

using tovtest::TempDir;
using tovtest::U16;
using tovtest::WriteFile;

// Pages finish in any order on several threads, but every page's record
// entry and callback come in ascending order: inside the callback of page i
// the record has every earlier page with an image and no later one, also
// around pages that need no drawing (images that exist), annotated pages and
// a page that gets no image.
TEST_F(PageImageExport, RecordEntriesAndCallbacksKeepPageOrder) {
  constexpr int kPages = 30;
  tovtest::DocSpec spec;
  for (int i = 0; i < kPages; ++i) {
    tovtest::PageSpec p;
    p.content = tovtest::TextLine(72, 100, 792, 24, "Page " + std::to_string(i));
    if (i % 7 == 3) p.annots.push_back(kHighlight);
    if (i == 11) p.width = 1, p.height = 1000;  // no valid size: no image
    spec.pages.push_back(p);
  }
  const std::string path = dir_.File("order.pdf");
  WriteFile(path, tovtest::MakePdf(spec));
  CpdfDocument* doc = Open(path);
  ASSERT_NE(doc, nullptr);
  // Whole images that exist already: reported without drawing, in their
  // place (pictures of another colour and size than the pages').
  const std::string kept = tovtest::PngBytes(8, 8, 0x00FF00);
  WriteFile(Name(5), kept);
  WriteFile(Name(6, true), kept);
  std::vector<int> expected;
  for (int i = 0; i < kPages; ++i)
    if (i != 11) expected.push_back(i);

  Calls calls;
  std::atomic<int> outOfOrder{0};
  calls.onPage = [&](int page) {
    if (page < 0) return;
    tovchar_t buf[256];
    for (int j = 0; j < kPages; ++j) {
      const bool shouldHave = j <= page && j != 11;
      if ((doc->GetPageImagePath(j, buf, nullptr) == 1) != shouldHave) ++outOfOrder;
    }
    uint8_t annotated = 9;
    if (doc->GetPageImagePath(page, buf, &annotated) != 1 || !tovtest::FileExists(tovtest::U8(buf))) ++outOfOrder;
    const bool expectAnnotated = page == 6 || (page % 7 == 3 && page != 5);
    if (annotated != (expectAnnotated ? 1 : 0)) ++outOfOrder;
  };
  doc->StartPageImageExport(&Calls::Callback, &calls, U16(Prefix()).c_str());
  ASSERT_TRUE(calls.WaitEnd());
  EXPECT_EQ(calls.Pages(), expected);
  EXPECT_EQ(outOfOrder.load(), 0);
  EXPECT_EQ(tovtest::ReadFile(Name(5)), kept);  // not drawn again
  EXPECT_EQ(tovtest::ReadFile(Name(6, true)), kept);
  doc->Release();
}

TEST_F(PageImageExport, SecondRunReusesImagesAndPlainWinsOverAnnotated) {
  tovtest::DocSpec spec;
  spec.pages.resize(3);
  spec.pages[1].annots.push_back(kHighlight);
  const std::string path = dir_.File("three.pdf");
  WriteFile(path, tovtest::MakePdf(spec));
  CpdfDocument* doc = Open(path);
  ASSERT_NE(doc, nullptr);
  {
    Calls calls;
    doc->StartPageImageExport(&Calls::Callback, &calls, U16(Prefix()).c_str());
    ASSERT_TRUE(calls.WaitEnd());
    EXPECT_EQ(calls.Pages(), Range(3));
  }
  EXPECT_TRUE(tovtest::FileExists(Name(0)));
  EXPECT_TRUE(tovtest::FileExists(Name(1, true)));
  EXPECT_FALSE(tovtest::FileExists(Name(1)));
  EXPECT_EQ(doc->GetAnnotatedPageImageCount(), 1);
  tovchar_t buf[256];
  uint8_t annotated = 7;
  ASSERT_EQ(doc->GetPageImagePath(1, buf, &annotated), 1);
  EXPECT_EQ(tovtest::U8(buf), Name(1, true));
  EXPECT_EQ(annotated, 1);

  // A plain image next to the annotated one wins; nothing is rendered again.
  WriteFile(Name(1), tovtest::ReadFile(Name(0)));
  const auto stamp = SetBack(Name(0));
  {
    Calls calls;
    doc->StartPageImageExport(&Calls::Callback, &calls, U16(Prefix()).c_str());
    ASSERT_TRUE(calls.WaitEnd());
    EXPECT_EQ(calls.Pages(), Range(3));
  }
  EXPECT_EQ(std::filesystem::last_write_time(Name(0)), stamp);
  EXPECT_EQ(doc->GetAnnotatedPageImageCount(), 0);
  ASSERT_EQ(doc->GetPageImagePath(1, buf, &annotated), 1);
  EXPECT_EQ(tovtest::U8(buf), Name(1));
  EXPECT_EQ(annotated, 0);
  doc->Release();
}

// Files under an image's final name that a power cut, a full disk or another
// program left: only a whole PNG counts as the page's image; anything else
// is drawn again and replaced, also a broken file under the other variant's
// name.
TEST_F(PageImageExport, OnlyWholeImagesUnderTheirNamesAreReused) {
  const std::string whole = tovtest::PngBytes(8, 8, 0x00FF00);
  ASSERT_GT(whole.size(), 60u);
  const std::string tail = whole.substr(whole.size() - 12);
  const struct {
    const char* name;
    std::string bytes;
    bool annotatedName;  // under the page's "A" name (the page has none)
    bool kept;
  } cases[] = {
      {"whole", whole, false, true},
      {"whole, annotated name", whole, true, true},
      {"empty", "", false, false},
      {"cut in the middle", whole.substr(0, whole.size() / 2), false, false},
      {"IEND cut short", whole.substr(0, whole.size() - 1), false, false},
      {"IEND with a wrong CRC", whole.substr(0, whole.size() - 1) + "\x83", false, false},
      {"zeros of a whole image's size", std::string(whole.size(), '\0'), false, false},
      {"text", "not a picture, just a few words of text that fill some bytes of a file", false, false},
      {"signature and IEND only", whole.substr(0, 8) + std::string(40, '\0') + tail, false, false},
      {"cut, annotated name", whole.substr(0, 30), true, false},
  };
  const int pages = static_cast<int>(std::size(cases)) + 1;  // the last page has no file before
  const std::string path = dir_.File("squares.pdf");
  WriteFile(path, tovtest::MakePdf(BlueSquarePages(pages)));

  // What the export draws of these pages into a fresh folder.
  TempDir fresh;
  const std::string freshPrefix = fresh.path() + "/thumb-";
  CpdfDocument* doc = Open(path);
  ASSERT_NE(doc, nullptr);
  {
    Calls calls;
    doc->StartPageImageExport(&Calls::Callback, &calls, U16(freshPrefix).c_str());
    ASSERT_TRUE(calls.WaitEnd());
    ASSERT_EQ(calls.Pages(), Range(pages));
  }
  const std::string drawn = tovtest::ReadFile(fresh.File("thumb-000000.png"));
  ASSERT_FALSE(drawn.empty());

  for (size_t i = 0; i < std::size(cases); ++i)
    WriteFile(Name(static_cast<int>(i), cases[i].annotatedName), cases[i].bytes);
#if !defined(_WIN32)
  // A pipe under the last page's name: neither reused nor waited on.
  ASSERT_EQ(mkfifo(Name(pages - 1).c_str(), 0600), 0);
#endif
  std::vector<std::filesystem::file_time_type> stamps;
  for (size_t i = 0; i < std::size(cases); ++i)
    stamps.push_back(SetBack(Name(static_cast<int>(i), cases[i].annotatedName)));
  Calls calls;
  doc->StartPageImageExport(&Calls::Callback, &calls, U16(Prefix()).c_str());
  ASSERT_TRUE(calls.WaitEnd());
  EXPECT_EQ(calls.Pages(), Range(pages));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const int page = static_cast<int>(i);
    tovchar_t buf[256];
    uint8_t annotated = 9;
    ASSERT_EQ(doc->GetPageImagePath(page, buf, &annotated), 1) << c.name;
    if (c.kept) {
      EXPECT_EQ(tovtest::U8(buf), Name(page, c.annotatedName)) << c.name;
      EXPECT_EQ(tovtest::ReadFile(Name(page, c.annotatedName)), c.bytes) << c.name;
      EXPECT_EQ(std::filesystem::last_write_time(Name(page, c.annotatedName)), stamps[i]) << c.name;
      continue;
    }
    // Drawn again: the plain name (the pages have no annotations), the same
    // bytes as in the fresh folder, a PNG that libpng reads whole.
    EXPECT_EQ(tovtest::U8(buf), Name(page)) << c.name;
    EXPECT_EQ(annotated, 0) << c.name;
    EXPECT_EQ(tovtest::ReadFile(Name(page)), drawn) << c.name;
    int w = 0, h = 0;
    EXPECT_FALSE(tovtest::ReadPngRgba(Name(page), &w, &h).empty()) << c.name;
    EXPECT_EQ(w, 480) << c.name;
    EXPECT_EQ(h, 480) << c.name;
    EXPECT_FALSE(tovtest::FileExists(Name(page, true))) << c.name;
  }
  EXPECT_EQ(tovtest::ReadFile(Name(pages - 1)), drawn);
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  doc->Release();
}

TEST_F(PageImageExport, PathQueryAnswersFromTheRecordOnly) {
  const std::string path = dir_.File("two.pdf");
  WriteFile(path, tovtest::MakeBlankPdf(2));
  // An image on disk before any run is not in the record.
  WriteFile(Name(0), "x");
  CpdfDocument* doc = Open(path);
  tovchar_t buf[256] = {u'q', 0};
  uint8_t annotated = 9;
  for (int index : {0, -1, 2, 1000}) {
    EXPECT_EQ(doc->GetPageImagePath(index, buf, &annotated), 0);
    EXPECT_EQ(buf[0], u'q');
    EXPECT_EQ(annotated, 9);
  }
  EXPECT_EQ(doc->GetPageImagePath(0, nullptr, &annotated), 0);
  doc->Release();
}

TEST_F(PageImageExport, CallerErrorsGetCleanResults) {
  const std::string path = dir_.File("one.pdf");
  WriteFile(path, tovtest::MakeBlankPdf(1));
  CpdfDocument* doc = Open(path);
  EXPECT_EQ(doc->StartPageImageExport(nullptr, nullptr, nullptr), 0);
  const std::u16string tooLong(260, u'x');
  EXPECT_EQ(doc->StartPageImageExport(nullptr, nullptr, tooLong.c_str()), 0);
  tovchar_t small[4] = {u'z', u'z', u'z', u'z'};
  EXPECT_EQ(doc->GetPageImagePrefix(nullptr, 4), 0);
  // The prefix is still empty: it fits.
  EXPECT_EQ(doc->GetPageImagePrefix(small, 4), 1);
  EXPECT_EQ(small[0], 0);
  Calls calls;
  ASSERT_EQ(doc->StartPageImageExport(&Calls::Callback, &calls, U16(Prefix()).c_str()), 1);
  ASSERT_TRUE(calls.WaitEnd());
  // A buffer smaller than the prefix gets an empty string and 0.
  small[0] = u'z';
  EXPECT_EQ(doc->GetPageImagePrefix(small, 4), 0);
  EXPECT_EQ(small[0], 0);
  tovchar_t full[260];
  EXPECT_EQ(doc->GetPageImagePrefix(full, 260), 1);
  EXPECT_EQ(tovtest::U8(full), Prefix());
  doc->Release();
}

}  // namespace exporttest
