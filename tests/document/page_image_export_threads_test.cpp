// SPDX-License-Identifier: AGPL-3.0-or-later
// The background page-image export: files, records, callbacks and teardown.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "document/cpdf_document.h"
#include "module/tovpdf_module.h"
#include "tests/support/drawing_pages.h"
#include "tests/support/files.h"
#include "tests/support/give_up_page.h"
#include "tests/support/pictures.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/png_file.h"

using namespace std::chrono_literals;
using tovtest::TempDir;
using tovtest::U16;
using tovtest::WriteFile;

namespace {

// Collects the callbacks of one run.
struct Calls {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> pages;
  bool ended = false;
  int ends = 0;             // -1 callbacks
  bool afterEnd = false;    // a callback began after a -1
  std::function<void(int)> onPage;  // runs inside the callback

  static void TOVPDF_CALL Callback(int32_t page, void* user) {
    auto* self = static_cast<Calls*>(user);
    {
      std::lock_guard<std::mutex> guard(self->mutex);
      if (self->ended) self->afterEnd = true;
    }
    if (self->onPage) self->onPage(page);
    std::lock_guard<std::mutex> guard(self->mutex);
    if (page == -1) {
      self->ended = true;
      ++self->ends;
    } else {
      self->pages.push_back(page);
    }
    self->changed.notify_all();
  }

  bool WaitEnd(std::chrono::milliseconds limit = 20s) {
    std::unique_lock<std::mutex> guard(mutex);
    return changed.wait_for(guard, limit, [&] { return ended; });
  }
  std::vector<int> Pages() {
    std::lock_guard<std::mutex> guard(mutex);
    return pages;
  }
  int Ends() {
    std::lock_guard<std::mutex> guard(mutex);
    return ends;
  }
  bool AfterEnd() {
    std::lock_guard<std::mutex> guard(mutex);
    return afterEnd;
  }
};

// A gate that a callback waits at until the test opens it.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool reached = false;
  bool open = false;

  void Wait() {
    std::unique_lock<std::mutex> guard(mutex);
    reached = true;
    changed.notify_all();
    changed.wait(guard, [&] { return open; });
  }
  bool WaitReached(std::chrono::milliseconds limit = 20s) {
    std::unique_lock<std::mutex> guard(mutex);
    return changed.wait_for(guard, limit, [&] { return reached; });
  }
  void Open() {
    std::lock_guard<std::mutex> guard(mutex);
    open = true;
    changed.notify_all();
  }
};

CpdfDocument* Open(const std::string& path) {
  CpdfDocument* doc = NewObject<CpdfDocument>(CTovpdfModule::Instance()->Engine());
  if (CpdfDocument::OpenGuarded(doc, U16(path).c_str()) != 0) {
    doc->Release();
    return nullptr;
  }
  return doc;
}

std::vector<int> Range(int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(i);
  return v;
}

const char* kHighlight =
    "<< /Type /Annot /Subtype /Highlight /Rect [70 640 370 660] /C [1 1 0] "
    "/QuadPoints [72 658 368 658 72 642 368 642] >>";

// Pages of 200 x 200 points, each with a blue square whose middle is at
// (96, 96) of its 480-pixel image.
tovtest::DocSpec BlueSquarePages(int count) {
  tovtest::DocSpec spec;
  for (int i = 0; i < count; ++i) {
    tovtest::PageSpec p;
    p.width = 200, p.height = 200;
    p.content = tovtest::FilledRect(20, 20, 60, 60, 200, 0, 0, 1);
    spec.pages.push_back(p);
  }
  return spec;
}

class PageImageExport : public ::testing::Test {
 protected:
  std::string Prefix() const { return dir_.path() + "/thumb-"; }
  std::string Name(int page, bool annotated = false) const {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06d", page);
    return Prefix() + digits + (annotated ? "A" : "") + ".png";
  }
  TempDir dir_;
};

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
  const auto stamp = std::filesystem::last_write_time(Name(0));
  std::this_thread::sleep_for(20ms);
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
    stamps.push_back(std::filesystem::last_write_time(Name(static_cast<int>(i), cases[i].annotatedName)));
  std::this_thread::sleep_for(20ms);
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

TEST_F(PageImageExport, StartDuringARunLeavesItRunning) {
  const std::string path = dir_.File("many.pdf");
  WriteFile(path, tovtest::MakeBlankPdf(40));
  CpdfDocument* doc = Open(path);
  Calls first, second;
  std::atomic<bool> startedSecond{false};
  first.onPage = [&](int page) {
    if (page == 2 && !startedSecond.exchange(true))
      doc->StartPageImageExport(&Calls::Callback, &second, U16(Prefix()).c_str());
  };
  doc->StartPageImageExport(&Calls::Callback, &first, U16(Prefix()).c_str());
  ASSERT_TRUE(first.WaitEnd());
  EXPECT_EQ(first.Pages(), Range(40));
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(second.Pages().empty());
  EXPECT_FALSE(second.ended);
  doc->Release();
}

TEST_F(PageImageExport, TeardownDuringARunStopsItAndNothingFollows) {
  const std::string path = dir_.File("many.pdf");
  WriteFile(path, tovtest::MakeBlankPdf(200));
  CpdfDocument* doc = Open(path);
  Calls calls;
  doc->StartPageImageExport(&Calls::Callback, &calls, U16(Prefix()).c_str());
  while (calls.Pages().size() < 3) std::this_thread::sleep_for(1ms);
  doc->Release();
  const size_t atRelease = calls.Pages().size();
  // The stopped run has ended with its -1 by the time Release returns.
  EXPECT_EQ(calls.Ends(), 1);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(calls.Pages().size(), atRelease);
  EXPECT_LT(atRelease, 200u);
  EXPECT_EQ(calls.Ends(), 1);
  EXPECT_FALSE(calls.AfterEnd());
}

TEST_F(PageImageExport, ReleasingTheDocumentFromACallbackIsSafe) {
  const std::string path = dir_.File("many.pdf");
  WriteFile(path, tovtest::MakeBlankPdf(20));
  CpdfDocument* doc = Open(path);
  Calls calls;
  std::atomic<bool> released{false};
  calls.onPage = [&](int page) {
    if (page == 1) {
      doc->Release();
      released = true;
    }
  };
  doc->StartPageImageExport(&Calls::Callback, &calls, U16(Prefix()).c_str());
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!released && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(released);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(calls.Pages(), (std::vector<int>{0, 1}));
  // The -1 came from inside the Release, within page 1's callback.
  EXPECT_EQ(calls.Ends(), 1);
}

// A start while a run is active changes nothing of it: the running run's
// images keep its prefix, its record stays, the prefix query answers its
// prefix, and the second caller hears nothing, not even -1. Both from inside
// the running run's callback (the worker's thread) and from the host's thread
// while the run is held inside a callback.
TEST_F(PageImageExport, StartDuringARunChangesNothingOfIt) {
  const int kPages = 40;
  const std::string path = dir_.File("forty.pdf");
  WriteFile(path, tovtest::MakeBlankPdf(kPages, 100, 100));
  for (const bool fromCallback : {true, false}) {
    SCOPED_TRACE(fromCallback ? "from the callback" : "from the host's thread");
    const std::string a = dir_.File(std::string(fromCallback ? "cb" : "host") + "-a-");
    const std::string b = dir_.File(std::string(fromCallback ? "cb" : "host") + "-b-");
    auto name = [](const std::string& prefix, int page) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%06d", page);
      return prefix + digits + ".png";
    };
    CpdfDocument* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Calls first, second;
    Gate gate;
    std::atomic<int32_t> secondResult{-7};
    first.onPage = [&](int page) {
      if (page != 2) return;
      if (fromCallback) {
        secondResult = doc->StartPageImageExport(&Calls::Callback, &second, U16(b).c_str());
      } else {
        gate.Wait();
      }
      // Pages 0 to 2 were recorded before the second start: still there.
      tovchar_t buf[256];
      EXPECT_EQ(doc->GetPageImagePath(0, buf, nullptr), 1);
      EXPECT_EQ(tovtest::U8(buf), name(a, 0));
    };
    ASSERT_EQ(doc->StartPageImageExport(&Calls::Callback, &first, U16(a).c_str()), 1);
    if (!fromCallback) {
      ASSERT_TRUE(gate.WaitReached());
      secondResult = doc->StartPageImageExport(&Calls::Callback, &second, U16(b).c_str());
      gate.Open();
    }
    ASSERT_TRUE(first.WaitEnd());
    EXPECT_EQ(secondResult.load(), 1);
    EXPECT_EQ(first.Pages(), Range(kPages));
    EXPECT_EQ(first.Ends(), 1);
    tovchar_t buf[256];
    for (int i = 0; i < kPages; ++i) {
      EXPECT_TRUE(tovtest::FileExists(name(a, i))) << i;
      EXPECT_FALSE(tovtest::FileExists(name(b, i))) << i;
      ASSERT_EQ(doc->GetPageImagePath(i, buf, nullptr), 1) << i;
      EXPECT_EQ(tovtest::U8(buf), name(a, i));
    }
    tovchar_t prefix[260];
    ASSERT_EQ(doc->GetPageImagePrefix(prefix, 260), 1);
    EXPECT_EQ(tovtest::U8(prefix), a);
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(second.Pages().empty());
    EXPECT_EQ(second.Ends(), 0);
    doc->Release();
    EXPECT_EQ(second.Ends(), 0);
    EXPECT_EQ(first.Ends(), 1);
  }
}

// A start from inside the -1 callback begins a new run: the run flag is
// back to 0 by then.
TEST_F(PageImageExport, StartFromTheEndCallbackBeginsANewRun) {
  const std::string path = dir_.File("three.pdf");
  WriteFile(path, tovtest::MakeBlankPdf(3, 100, 100));
  CpdfDocument* doc = Open(path);
  ASSERT_NE(doc, nullptr);
  Calls first, second;
  std::atomic<int32_t> secondResult{-7};
  first.onPage = [&](int page) {
    if (page == -1)
      secondResult = doc->StartPageImageExport(&Calls::Callback, &second, U16(dir_.File("next-")).c_str());
  };
  doc->StartPageImageExport(&Calls::Callback, &first, U16(Prefix()).c_str());
  ASSERT_TRUE(first.WaitEnd());
  ASSERT_TRUE(second.WaitEnd());
  EXPECT_EQ(secondResult.load(), 1);
  EXPECT_EQ(second.Pages(), Range(3));
  EXPECT_TRUE(tovtest::FileExists(dir_.File("next-000002.png")));
  doc->Release();
  EXPECT_EQ(first.Ends(), 1);
  EXPECT_EQ(second.Ends(), 1);
}

// Release during a run: the run ends with exactly one -1, delivered before
// Release returns, and nothing follows it. The release comes from the host's
// thread while the worker renders, from the host's thread while the worker
// is inside a page callback, and from inside a page callback on the worker's
// thread.
TEST_F(PageImageExport, ReleaseDuringARunGetsOneEndBeforeItReturns) {
  const std::string path = dir_.File("many.pdf");
  WriteFile(path, tovtest::MakeBlankPdf(200, 200, 200));
  enum class When { kWhileRendering, kWhileInCallback, kInsideCallback };
  for (const When when : {When::kWhileRendering, When::kWhileInCallback, When::kInsideCallback}) {
    SCOPED_TRACE(static_cast<int>(when));
    const std::string prefix = dir_.File("r" + std::to_string(static_cast<int>(when)) + "-");
    CpdfDocument* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Calls calls;
    Gate gate;
    std::atomic<bool> released{false};
    std::atomic<int> endsAtReturn{-1};
    calls.onPage = [&](int page) {
      if (page != 2) return;
      if (when == When::kWhileInCallback) {
        gate.Wait();
        // Still inside page 2's callback while Release waits on the host's
        // thread: the document is still whole.
        tovchar_t buf[256];
        EXPECT_EQ(doc->GetPageImagePath(2, buf, nullptr), 1);
      } else if (when == When::kInsideCallback) {
        doc->Release();
        endsAtReturn = calls.Ends();
        released = true;
      }
    };
    ASSERT_EQ(doc->StartPageImageExport(&Calls::Callback, &calls, U16(prefix).c_str()), 1);
    switch (when) {
      case When::kWhileRendering:
        while (calls.Pages().size() < 3) std::this_thread::sleep_for(1ms);
        doc->Release();
        endsAtReturn = calls.Ends();
        break;
      case When::kWhileInCallback: {
        ASSERT_TRUE(gate.WaitReached());
        std::thread opener([&] {
          std::this_thread::sleep_for(30ms);
          gate.Open();
        });
        doc->Release();  // waits for the callback, then for the -1
        endsAtReturn = calls.Ends();
        opener.join();
        break;
      }
      case When::kInsideCallback: {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!released && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(released);
        break;
      }
    }
    EXPECT_EQ(endsAtReturn.load(), 1);
    const std::vector<int> atRelease = calls.Pages();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(calls.Ends(), 1);
    EXPECT_FALSE(calls.AfterEnd());
    EXPECT_EQ(calls.Pages(), atRelease);
    EXPECT_LT(atRelease.size(), 200u);
    // The pages reported are those before the stop, in order.
    EXPECT_EQ(atRelease, Range(static_cast<int>(atRelease.size())));
    if (when != When::kWhileRendering) {
      EXPECT_EQ(atRelease, Range(3));
    }
  }
}

TEST_F(PageImageExport, ManyStartCloseCycles) {
  const std::string path = dir_.File("cycles.pdf");
  WriteFile(path, tovtest::MakeBlankPdf(6, 100, 100));
  for (int i = 0; i < 200; ++i) {
    CpdfDocument* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Calls calls;
    doc->StartPageImageExport(&Calls::Callback, &calls, U16(dir_.File("c" + std::to_string(i % 3) + "-")).c_str());
    if (i % 2 == 0) doc->StartPageImageExport(&Calls::Callback, &calls, U16(Prefix()).c_str());
    if (i % 5 == 0) std::this_thread::sleep_for(1ms);
    doc->Release();
    // Nothing reaches `calls` once the release has returned.
    const size_t seen = calls.Pages().size();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    EXPECT_EQ(calls.Pages().size(), seen);
  }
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

TEST_F(PageImageExport, ClosingWithoutExportIsImmediate) {
  const std::string path = dir_.File("one.pdf");
  WriteFile(path, tovtest::MakeBlankPdf(1));
  CpdfDocument* doc = Open(path);
  const auto start = std::chrono::steady_clock::now();
  doc->Release();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
}

}  // namespace
