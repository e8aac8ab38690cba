// SPDX-License-Identifier: AGPL-3.0-or-later
// The background page-image export beside the host's document: unedited pages
// drawn without its lock, edited pages as the host has them, the host loading
// and rendering pages while a run goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/cpdf_document.h"
#include "module/tovpdf_module.h"
#include "tests/document/page_image_export_threads_test/export_run.h"
#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/png_file.h"

namespace exporttest {

using tovtest::TempDir;
using tovtest::U16;
using tovtest::WriteFile;

// A page that the host has not edited is read from the file, not from the
// host's engine document: once the run is on (inside its first callback) it
// goes on to its end while the host holds the document lock. Also for a file
// encrypted without a user password (the engine opens it with the empty one).
TEST_F(PageImageExport, UneditedPagesNeedNoDocumentLock) {
  constexpr int kPages = 24;
  tovtest::DocSpec spec;
  for (int i = 0; i < kPages; ++i) {
    tovtest::PageSpec p;
    p.content = tovtest::TextLine(72, 100, 792, 24, "Page " + std::to_string(i));
    if (i % 5 == 2) p.annots.push_back(kHighlight);  // the file's own annotations
    spec.pages.push_back(p);
  }
  const std::string plain = tovtest::MakePdf(spec);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"plain", plain}, {"encrypted without a user password", tovtest::EncryptPdf(plain, "")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string prefix = dir.path() + "/thumb-";
    const std::string path = dir.File("unedited.pdf");
    WriteFile(path, c.bytes);
    CpdfDocument* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Gate gate;
    Calls calls;
    calls.onPage = [&](int page) {
      if (page == 0) gate.Wait();
    };
    ASSERT_EQ(doc->StartPageImageExport(&Calls::Callback, &calls, U16(prefix).c_str()), 1);
    ASSERT_TRUE(gate.WaitReached());
    doc->DocumentLock().Lock();
    gate.Open();
    const bool endedWhileLocked = calls.WaitEnd(10s);
    doc->DocumentLock().Unlock();
    EXPECT_TRUE(endedWhileLocked);
    ASSERT_TRUE(calls.WaitEnd());
    EXPECT_EQ(calls.Pages(), Range(kPages));
    for (int i = 0; i < kPages; ++i) {
      uint8_t annotated = 9;
      tovchar_t buf[256];
      ASSERT_EQ(doc->GetPageImagePath(i, buf, &annotated), 1) << i;
      EXPECT_EQ(annotated, i % 5 == 2 ? 1 : 0) << i;
      EXPECT_TRUE(tovtest::FileExists(tovtest::U8(buf))) << i;
    }
    doc->Release();
  }
}

// Pages whose annotations the host changed show the host's document, not the
// file: ink added before the run (unsaved, and saved before the run began)
// and during it (on a page the run had not reached), and a stroke erased
// before the run (saved in the file, gone from the host's document).
TEST_F(PageImageExport, PagesTheHostEditedShowTheHostsDocument) {
  constexpr int kPages = 40;
  constexpr int kUnsaved = 3, kSaved = 5, kDuringRun = 35, kErased = 8;
  // 200 x 200 points at 480 pixels: the stroke's middle is at (360, 360).
  const tovtest::DocSpec spec = BlueSquarePages(kPages);
  const std::string path = dir_.File("edited.pdf");
  WriteFile(path, tovtest::MakePdf(spec));
  const TovPoint stroke[] = {{110, 150}, {130, 150}, {150, 150}, {170, 150}, {190, 150}};
  const int32_t green[] = {0, 255, 0};
  const auto ink = [&](CpdfDocument* d, int index) {
    ITovPage* page = d->LoadPage(index);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetAnnotManager()->AddInk(stroke, 5, green, 4.0f), nullptr);
    page->Release();
  };
  {
    // A stroke in the file on the page that is erased below.
    CpdfDocument* d = Open(path);
    ASSERT_NE(d, nullptr);
    ink(d, kErased);
    ASSERT_EQ(d->Save(nullptr), 1);
    d->Release();
  }
  CpdfDocument* doc = Open(path);
  ASSERT_NE(doc, nullptr);
  ink(doc, kSaved);
  ASSERT_EQ(doc->Save(nullptr), 1);
  ink(doc, kUnsaved);
  {
    ITovPage* page = doc->LoadPage(kErased);
    ASSERT_NE(page, nullptr);
    ITovAnnotManager* manager = page->GetAnnotManager();
    ITovAnnot* first = manager->GetFirst();
    ASSERT_NE(first, nullptr);
    manager->Remove(first);
    first->Release();
    page->Release();
  }
  Gate gate;
  Calls calls;
  calls.onPage = [&](int page) {
    if (page == 0) gate.Wait();
  };
  ASSERT_EQ(doc->StartPageImageExport(&Calls::Callback, &calls, U16(Prefix()).c_str()), 1);
  ASSERT_TRUE(gate.WaitReached());
  ink(doc, kDuringRun);
  gate.Open();
  ASSERT_TRUE(calls.WaitEnd());
  EXPECT_EQ(calls.Pages(), Range(kPages));
  for (int i = 0; i < kPages; ++i) {
    SCOPED_TRACE(i);
    const bool inked = i == kUnsaved || i == kSaved || i == kDuringRun;
    uint8_t annotated = 9;
    tovchar_t buf[256];
    ASSERT_EQ(doc->GetPageImagePath(i, buf, &annotated), 1);
    EXPECT_EQ(annotated, inked ? 1 : 0);
    int w = 0, h = 0;
    const std::vector<uint8_t> px = tovtest::ReadPngRgba(Name(i, inked), &w, &h);
    ASSERT_EQ(w, 480);
    ASSERT_EQ(h, 480);
    const uint8_t* at = &px[(static_cast<size_t>(360) * 480 + 360) * 4];
    const std::vector<int> strokeColor = inked ? std::vector<int>{0, 255, 0, 255}
                                               : std::vector<int>{255, 255, 255, 255};
    EXPECT_EQ(std::vector<int>(at, at + 4), strokeColor);
    const uint8_t* square = &px[(static_cast<size_t>(96) * 480 + 96) * 4];
    EXPECT_EQ(std::vector<int>(square, square + 4), (std::vector<int>{0, 0, 255, 255}));
  }
  doc->Release();
}

TEST_F(PageImageExport, HostLoadsAndRendersPagesWhileARunGoesOn) {
  tovtest::DocSpec spec;
  for (int i = 0; i < 30; ++i) {
    tovtest::PageSpec p;
    p.content = tovtest::TextLine(72, 100, 792, 14, "Page " + std::to_string(i)) +
                tovtest::FilledRect(100, 200, 200, 100, 792, 0, 0, 1);
    spec.pages.push_back(p);
  }
  const std::string path = dir_.File("busy.pdf");
  WriteFile(path, tovtest::MakePdf(spec));
  CpdfDocument* doc = Open(path);
  Calls calls;
  doc->StartPageImageExport(&Calls::Callback, &calls, U16(Prefix()).c_str());
  int rendered = 0;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 30; i += 3) {
      ITovPage* page = doc->LoadPage(i);
      ASSERT_NE(page, nullptr);
      ITovBitmap* bitmap = page->Render(0.25f, 1);
      ASSERT_NE(bitmap, nullptr);
      // A pixel of the blue box (page space 200, 250 at zoom 0.25).
      const uint8_t* px = bitmap->GetPixels() + (62 * bitmap->GetWidth() + 50) * 4;
      EXPECT_EQ(px[0], 255);
      EXPECT_EQ(px[2], 0);
      ++rendered;
      bitmap->Release();
      page->Release();
    }
  }
  ASSERT_TRUE(calls.WaitEnd());
  EXPECT_EQ(calls.Pages(), Range(30));
  EXPECT_EQ(rendered, 30);
  doc->Release();
}

}  // namespace exporttest
