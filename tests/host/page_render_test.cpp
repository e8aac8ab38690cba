// SPDX-License-Identifier: AGPL-3.0-or-later
// Pages and bitmaps through the host interface: loading, geometry, rendering
// and the pixel contract (BGRA, premultiplied, rows top to bottom, no gaps).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/give_up_page.h"
#include "tests/support/open_pdf.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/poppler.h"
#include "tests/support/held.h"
#include "tovpdf/tovpdf.h"

using tovtest::DocSpec;
using tovtest::FilledRect;
using tovtest::PageSpec;

// A refused zoom reaches the engine's allocator with a size no machine has;
// under AddressSanitizer that must come back as a failed allocation (as it does
// without it), not as a report.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

using tovtest::Held;

struct Pixel {
  uint8_t b, g, r, a;
  bool operator==(const Pixel& o) const { return b == o.b && g == o.g && r == o.r && a == o.a; }
};

std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "(b " << int(p.b) << ", g " << int(p.g) << ", r " << int(p.r) << ", a " << int(p.a)
            << ")";
}

// The host's way of reading pixel (x, y).
Pixel At(ITovBitmap* bitmap, int x, int y) {
  const uint8_t* p = bitmap->GetPixels() + (static_cast<size_t>(y) * bitmap->GetWidth() + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

class PageRender : public ::testing::Test {
 protected:
  // Opens a document written from spec; the test owns the reference.
  ITovDocument* Open(const DocSpec& spec) {
    return tovtest::OpenPdfBytes(TovGetModule(), dir_, "doc" + std::to_string(++files_) + ".pdf",
                                 tovtest::MakePdf(spec));
  }
  ITovDocument* OpenPages(int count) {
    DocSpec spec;
    spec.pages.resize(static_cast<size_t>(count));
    return Open(spec);
  }
  ITovDocument* OpenOnePage(const PageSpec& page) {
    DocSpec spec;
    spec.pages.push_back(page);
    return Open(spec);
  }

  tovtest::TempDir dir_;
  int files_ = 0;
};

TEST_F(PageRender, SizeFollowsZoomAndRoundsOutOnlyBeyondATolerance) {
  struct Case {
    double width, height;
    float zoom;
    int32_t w, h;
  } cases[] = {
      {612, 792, 1.0f, 612, 792},
      {612, 792, 2.0f, 1224, 1584},
      {612, 792, 0.5f, 306, 396},
      {612, 792, 1.5f, 918, 1188},
      {595.5, 842.25, 1.0f, 596, 843},     // partial pixels are rounded out
      {612.0005, 792.0005, 1.0f, 612, 792},  // within 0.001 of a pixel: not widened
      {612.002, 792.002, 1.0f, 613, 793},    // beyond it: one pixel more
      {306.0004, 396.0004, 2.0f, 612, 792},  // the tolerance applies after the zoom
      {100, 50, 3.0f, 300, 150},
  };
  for (const Case& c : cases) {
    PageSpec page;
    page.width = c.width;
    page.height = c.height;
    Held<ITovDocument> doc(OpenOnePage(page));
    ASSERT_NE(doc.get(), nullptr);
    Held<ITovPage> p(doc->LoadPage(0));
    ASSERT_NE(p.get(), nullptr);
    Held<ITovBitmap> bitmap(p->Render(c.zoom, 1));
    ASSERT_NE(bitmap.get(), nullptr) << c.width << " at " << c.zoom;
    EXPECT_EQ(bitmap->GetWidth(), c.w) << c.width << " at " << c.zoom;
    EXPECT_EQ(bitmap->GetHeight(), c.h) << c.height << " at " << c.zoom;
    EXPECT_NE(bitmap->GetPixels(), nullptr);
  }
}

TEST_F(PageRender, ZoomZeroGivesAnEmptyBitmapAndRefusedZoomsGiveNull) {
  Held<ITovDocument> doc(OpenPages(1));
  Held<ITovPage> page(doc->LoadPage(0));
  ASSERT_NE(page.get(), nullptr);
  for (float zero : {0.0f, -0.0f}) {
    Held<ITovBitmap> empty(page->Render(zero, 1));
    ASSERT_NE(empty.get(), nullptr);
    EXPECT_EQ(empty->GetWidth(), 0);
    EXPECT_EQ(empty->GetHeight(), 0);
    EXPECT_EQ(empty->GetPixels(), nullptr);
  }
  const float refused[] = {
      1e7f,  // 16777216 pixels square: far more memory than there is
      -1.0f, -0.5f, std::numeric_limits<float>::quiet_NaN(),
      std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
      std::numeric_limits<float>::max(),
  };
  for (float zoom : refused) {
    EXPECT_EQ(page->Render(zoom, 1), nullptr) << zoom;
    EXPECT_EQ(page->Render(zoom, 0), nullptr) << zoom;
  }
  // The page is still fine afterwards.
  Held<ITovBitmap> bitmap(page->Render(1.0f, 1));
  ASSERT_NE(bitmap.get(), nullptr);
  EXPECT_EQ(bitmap->GetWidth(), 612);
}

TEST_F(PageRender, BackgroundIsOpaqueWhiteOrFullyTransparent) {
  Held<ITovDocument> doc(OpenPages(1));
  Held<ITovPage> page(doc->LoadPage(0));
  for (int32_t flag : {1, 0, 7, -1}) {
    Held<ITovBitmap> bitmap(page->Render(1.0f, flag));
    ASSERT_NE(bitmap.get(), nullptr);
    const size_t bytes = static_cast<size_t>(bitmap->GetWidth()) * bitmap->GetHeight() * 4;
    ASSERT_EQ(bytes, 612u * 792u * 4u);
    const uint8_t want = flag != 0 ? 255 : 0;
    const uint8_t* pixels = bitmap->GetPixels();
    size_t wrong = 0;
    for (size_t i = 0; i < bytes; ++i) wrong += pixels[i] != want;
    EXPECT_EQ(wrong, 0u) << "flag " << flag;
  }
}

TEST_F(PageRender, PixelsAreBgraPremultipliedTopRowFirst) {
  PageSpec spec;
  // Red, then green, then blue boxes from the top left of the page (page
  // space, y down); one black box; one red box whose left edge is half a
  // pixel in, for a partly covered column.
  spec.content = FilledRect(0, 0, 100, 50, 792, 1, 0, 0) + FilledRect(200, 300, 50, 50, 792, 0, 1, 0) +
                 FilledRect(500, 700, 50, 50, 792, 0, 0, 1) + FilledRect(300, 100, 20, 20, 792, 0, 0, 0) +
                 FilledRect(400.5, 400, 40, 40, 792, 1, 0, 0);
  Held<ITovDocument> doc(OpenOnePage(spec));
  Held<ITovPage> page(doc->LoadPage(0));
  const Pixel red{0, 0, 255, 255}, green{0, 255, 0, 255}, blue{255, 0, 0, 255},
      black{0, 0, 0, 255}, white{255, 255, 255, 255}, clear{0, 0, 0, 0};

  Held<ITovBitmap> opaque(page->Render(1.0f, 1));
  ASSERT_NE(opaque.get(), nullptr);
  EXPECT_EQ(At(opaque.get(), 0, 0), red);  // the first pixel is the page's top left
  EXPECT_EQ(At(opaque.get(), 99, 49), red);
  EXPECT_EQ(At(opaque.get(), 100, 0), white);
  EXPECT_EQ(At(opaque.get(), 0, 50), white);
  EXPECT_EQ(At(opaque.get(), 225, 325), green);
  EXPECT_EQ(At(opaque.get(), 525, 725), blue);
  EXPECT_EQ(At(opaque.get(), 310, 110), black);
  EXPECT_EQ(At(opaque.get(), 611, 791), white);

  // Twice the zoom: the same marks at twice the coordinates.
  Held<ITovBitmap> twice(page->Render(2.0f, 1));
  EXPECT_EQ(At(twice.get(), 199, 99), red);
  EXPECT_EQ(At(twice.get(), 200, 99), white);
  EXPECT_EQ(At(twice.get(), 1050, 1450), blue);

  Held<ITovBitmap> transparent(page->Render(1.0f, 0));
  EXPECT_EQ(At(transparent.get(), 50, 25), red);
  EXPECT_EQ(At(transparent.get(), 310, 110), black);
  EXPECT_EQ(At(transparent.get(), 150, 25), clear);
  // The half-covered column: partly opaque, and its red is premultiplied
  // (never above its alpha), the other samples 0.
  const Pixel edge = At(transparent.get(), 400, 420);
  EXPECT_GT(edge.a, 64);
  EXPECT_LT(edge.a, 192);
  EXPECT_LE(edge.r, edge.a);
  EXPECT_GE(edge.r + 2, edge.a);
  EXPECT_EQ(edge.g, 0);
  EXPECT_EQ(edge.b, 0);
  EXPECT_EQ(At(transparent.get(), 401, 420), red);
}

TEST_F(PageRender, BitmapOutlivesItsPageAndDocument) {
  PageSpec spec;
  spec.content = FilledRect(0, 0, 10, 10, 792, 1, 0, 0);
  ITovDocument* doc = OpenOnePage(spec);
  ITovPage* page = doc->LoadPage(0);
  ITovBitmap* bitmap = page->Render(1.0f, 1);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(std::u16string(bitmap->GetClassName()), u"CpdfBitmap");
  EXPECT_TRUE(bitmap->IsClass(bitmap->GetClassName()));
  const uint8_t* pixels = bitmap->GetPixels();
  page->Release();
  doc->Release();
  EXPECT_EQ(bitmap->GetPixels(), pixels);
  EXPECT_EQ(bitmap->GetWidth(), 612);
  EXPECT_EQ(bitmap->GetHeight(), 792);
  EXPECT_EQ(At(bitmap, 5, 5), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(bitmap->Release(), 0);
}

TEST_F(PageRender, TextIsDrawn) {
  PageSpec spec;
  spec.content = tovtest::TextLine(10, 40, 792, 36, "MMMM");
  Held<ITovDocument> doc(OpenOnePage(spec));
  Held<ITovPage> page(doc->LoadPage(0));
  Held<ITovBitmap> bitmap(page->Render(1.0f, 1));
  int dark = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) dark += At(bitmap.get(), x, y).g < 128;
  EXPECT_GT(dark, 200);
}

TEST_F(PageRender, BoundsAreLeftRightTopBottom) {
  struct Case {
    double width, height;
    int rotate;
    StextRect want;
  } cases[] = {
      {612, 792, 0, {0, 612, 0, 792}},
      {300, 200, 0, {0, 300, 0, 200}},
      {612, 792, 90, {0, 792, 0, 612}},  // the engine turns the page rectangle
  };
  for (const Case& c : cases) {
    PageSpec spec;
    spec.width = c.width;
    spec.height = c.height;
    spec.rotate = c.rotate;
    Held<ITovDocument> doc(OpenOnePage(spec));
    Held<ITovPage> page(doc->LoadPage(0));
    StextRect r{-1, -1, -1, -1};
    EXPECT_EQ(page->GetBounds(&r), 1);
    EXPECT_FLOAT_EQ(r.left, c.want.left);
    EXPECT_FLOAT_EQ(r.right, c.want.right);
    EXPECT_FLOAT_EQ(r.top, c.want.top);
    EXPECT_FLOAT_EQ(r.bottom, c.want.bottom);
    Held<ITovBitmap> bitmap(page->Render(1.0f, 1));
    EXPECT_EQ(bitmap->GetWidth(), static_cast<int32_t>(c.want.right));
    EXPECT_EQ(bitmap->GetHeight(), static_cast<int32_t>(c.want.bottom));
  }
}

TEST_F(PageRender, PageIdentityAndFixedSlots) {
  Held<ITovDocument> doc(OpenPages(2));
  Held<ITovPage> page(doc->LoadPage(1));
  ASSERT_NE(page.get(), nullptr);
  EXPECT_EQ(page->GetPageIndex(), 1);
  EXPECT_EQ(std::u16string(page->GetClassName()), u"CpdfPage");
  EXPECT_TRUE(page->IsClass(page->GetClassName()));
  EXPECT_FALSE(page->IsClass(u"CpdfPage"));  // another pointer to an equal text
  EXPECT_EQ(page->Reserved5(), 0);
  EXPECT_EQ(page->Reserved6(), 0);
  EXPECT_EQ(page->GetBounds(nullptr), 1);
  EXPECT_EQ(page->GetLocation(nullptr), 1);

  // The manager lives with the page: the same pointer every time, no reference.
  ITovAnnotManager* manager = page->GetAnnotManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(page->GetAnnotManager(), manager);
  EXPECT_NE(static_cast<void*>(manager), static_cast<void*>(page.get()));
  EXPECT_EQ(page->AddRef(), 2);  // the count was still 1
  EXPECT_EQ(page->Release(), 1);
  // A page without annotations lists none.
  EXPECT_EQ(manager->GetAll(nullptr, 0), 0);
  EXPECT_EQ(manager->GetFirst(), nullptr);
  EXPECT_EQ(manager->Reserved1(), nullptr);
}

TEST_F(PageRender, LocationRoundTrip) {
  Held<ITovDocument> doc(OpenPages(12));
  Held<ITovPage> page3(doc->LoadPage(3));
  PageLocation location;
  std::memset(&location, 0xAB, sizeof location);
  EXPECT_EQ(page3->GetLocation(&location), 1);
  EXPECT_EQ(location.pageIndex, 3);
  for (uint8_t byte : location.reserved) EXPECT_EQ(byte, 0);

  Held<ITovPage> again(doc->LoadPageAt(&location));
  ASSERT_NE(again.get(), nullptr);
  EXPECT_EQ(again->GetPageIndex(), 3);
  EXPECT_NE(again.get(), page3.get());  // another page object

  Held<ITovPage> first(doc->LoadPageAtOrFirst(nullptr));
  ASSERT_NE(first.get(), nullptr);
  EXPECT_EQ(first->GetPageIndex(), 0);
  Held<ITovPage> viaOrFirst(doc->LoadPageAtOrFirst(&location));
  EXPECT_EQ(viaOrFirst->GetPageIndex(), 3);

  PageLocation outside = {};
  for (int32_t index : {12, -1, std::numeric_limits<int32_t>::max(),
                        std::numeric_limits<int32_t>::min()}) {
    outside.pageIndex = index;
    EXPECT_EQ(doc->LoadPageAt(&outside), nullptr) << index;
    EXPECT_EQ(doc->LoadPageAtOrFirst(&outside), nullptr) << index;
  }
}

TEST_F(PageRender, LoadingByIndexAndRelativeOffset) {
  {
    Held<ITovDocument> doc(OpenPages(1));
    ASSERT_EQ(doc->GetPageCount(), 1);
    Held<ITovPage> page(doc->LoadPage(0));
    ASSERT_NE(page.get(), nullptr);
    EXPECT_EQ(page->GetPageIndex(), 0);
    EXPECT_EQ(doc->LoadPage(1), nullptr);
    EXPECT_EQ(doc->LoadPage(-1), nullptr);
    EXPECT_EQ(doc->LoadRelativePage(page.get(), 1), nullptr);
    EXPECT_EQ(doc->LoadRelativePage(page.get(), -1), nullptr);
    Held<ITovPage> same(doc->LoadRelativePage(page.get(), 0));
    ASSERT_NE(same.get(), nullptr);
    EXPECT_NE(same.get(), page.get());
    EXPECT_EQ(same->GetPageIndex(), 0);
  }
  Held<ITovDocument> doc(OpenPages(12));
  Held<ITovPage> page3(doc->LoadPage(3));
  struct Case {
    int32_t offset;
    int32_t index;  // -1: null
  } cases[] = {{2, 5},
               {-3, 0},
               {8, 11},
               {-4, -1},
               {9, -1},
               {std::numeric_limits<int32_t>::max(), -1},
               {std::numeric_limits<int32_t>::min(), -1}};
  for (const Case& c : cases) {
    Held<ITovPage> p(doc->LoadRelativePage(page3.get(), c.offset));
    if (c.index < 0) {
      EXPECT_EQ(p.get(), nullptr) << c.offset;
    } else {
      ASSERT_NE(p.get(), nullptr) << c.offset;
      EXPECT_EQ(p->GetPageIndex(), c.index);
    }
  }
}

TEST_F(PageRender, RetainPageAndIndependentLoadsOfOneIndex) {
  PageSpec spec;
  spec.content = FilledRect(0, 0, 10, 10, 792, 0, 0, 1);
  Held<ITovDocument> doc(OpenOnePage(spec));
  ITovPage* a = doc->LoadPage(0);
  ITovPage* b = doc->LoadPage(0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(doc->RetainPage(a), a);
  EXPECT_EQ(a->Release(), 1);  // the count before RetainPage
  // Releasing one leaves the other whole.
  EXPECT_EQ(a->Release(), 0);
  Held<ITovBitmap> bitmap(b->Render(1.0f, 1));
  ASSERT_NE(bitmap.get(), nullptr);
  EXPECT_EQ(At(bitmap.get(), 5, 5), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(b->Release(), 0);
}

TEST_F(PageRender, DamagedContentsStillLoadAndShowWhatTheEngineCouldDraw) {
  const std::string red = FilledRect(0, 0, 50, 50, 792, 1, 0, 0);
  const std::string blue = FilledRect(100, 0, 50, 50, 792, 0, 0, 1);
  struct Case {
    const char* name;
    PageSpec page;
    bool redShows, blueShows;
  };
  std::vector<Case> cases;
  {
    // The one content stream cannot be decoded at all: a blank page.
    PageSpec p;
    p.content = red;
    p.damagedContent = true;
    cases.push_back({"undecodable stream", p, false, false});
  }
  {
    // For comparison: two intact streams.
    PageSpec p;
    p.content = red;
    p.moreContents = {blue};
    cases.push_back({"two intact streams", p, true, true});
  }
  {
    // An undecodable first stream, an intact second one: the engine reads a
    // page's streams as one, and a read error ends all of them.
    PageSpec p;
    p.content = red;
    p.damagedContent = true;
    p.moreContents = {blue};
    cases.push_back({"undecodable, then intact", p, false, false});
  }
  {
    // An intact stream, then garbage operators, then more marks.
    PageSpec p;
    p.content = red + "1 2 3 bogus ) ] >> 4 Tz Tj\n" + blue;
    cases.push_back({"syntax errors in the middle", p, true, true});
  }
  {
    // A stream that ends in the middle of a path.
    PageSpec p;
    p.content = red + "0 0 1 rg 100 742 50 50 re";
    cases.push_back({"unfinished path", p, true, false});
  }
  for (const Case& c : cases) {
    Held<ITovDocument> doc(OpenOnePage(c.page));
    ASSERT_NE(doc.get(), nullptr) << c.name;
    Held<ITovPage> page(doc->LoadPage(0));
    ASSERT_NE(page.get(), nullptr) << c.name;
    Held<ITovBitmap> bitmap(page->Render(1.0f, 1));
    ASSERT_NE(bitmap.get(), nullptr) << c.name;
    const Pixel white{255, 255, 255, 255};
    EXPECT_EQ(At(bitmap.get(), 25, 25) == white, !c.redShows) << c.name;
    EXPECT_EQ(At(bitmap.get(), 125, 25) == white, !c.blueShows) << c.name;
    EXPECT_EQ(At(bitmap.get(), 300, 300), white) << c.name;
  }
}

// The page of tests/support/give_up_page.h: red square, the text that makes
// the engine give up, then a blue square.
TEST_F(PageRender, APageTheEngineGivesUpOnKeepsWhatWasRecordedAndTakesInk) {
  const std::string path = dir_.File("type3.pdf");
  tovtest::WriteFile(path, tovtest::SelfUsingType3Pdf());
  // Poppler draws both squares (it refuses the glyph's inner use of its font).
  const tovtest::RgbImage poppler = tovtest::RenderWithPoppler(path, 0);
  ASSERT_TRUE(poppler.ok());
  EXPECT_EQ(poppler.Count(20, 20, 80, 80, 255, 0, 0, 10), 60 * 60);
  EXPECT_EQ(poppler.Count(120, 20, 180, 80, 0, 0, 255, 10), 60 * 60);

  const Pixel white{255, 255, 255, 255};
  const Pixel red{0, 0, 255, 255};
  const Pixel green{0, 255, 0, 255};
  {
    Held<ITovDocument> doc(tovtest::OpenPdfFile(TovGetModule(), path));
    ASSERT_NE(doc.get(), nullptr);
    Held<ITovPage> page(doc->LoadPage(0));
    ASSERT_NE(page.get(), nullptr);
    {
      // What was recorded before the engine gave up: the red square; the
      // blue one came after.
      Held<ITovBitmap> bitmap(page->Render(1.0f, 1));
      ASSERT_NE(bitmap.get(), nullptr);
      EXPECT_EQ(At(bitmap.get(), 50, 50), red);
      EXPECT_EQ(At(bitmap.get(), 150, 50), white);
    }
    // A pen stroke across the empty lower right.
    const TovPoint stroke[] = {{110, 150}, {130, 150}, {150, 150}, {170, 150}, {190, 150}};
    const int32_t color[] = {0, 255, 0};
    ASSERT_NE(page->GetAnnotManager()->AddInk(stroke, 5, color, 4.0f), nullptr);
    Held<ITovBitmap> inked(page->Render(1.0f, 1));
    ASSERT_NE(inked.get(), nullptr);
    EXPECT_EQ(At(inked.get(), 150, 150), green);
    EXPECT_EQ(At(inked.get(), 50, 50), red);
    EXPECT_EQ(doc->Save(tovtest::U16(path).c_str()), 1);
  }
  // Saved, the stroke is in the file: the module reads it back, and Poppler
  // draws it beside the squares.
  Held<ITovDocument> doc(tovtest::OpenPdfFile(TovGetModule(), path));
  ASSERT_NE(doc.get(), nullptr);
  Held<ITovPage> page(doc->LoadPage(0));
  ASSERT_NE(page.get(), nullptr);
  EXPECT_EQ(page->GetAnnotManager()->GetAll(nullptr, 0), 1);
  const tovtest::RgbImage saved = tovtest::RenderWithPoppler(path, 0);
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved.Count(140, 148, 160, 152, 0, 255, 0, 60), 20 * 4);
}

}  // namespace
