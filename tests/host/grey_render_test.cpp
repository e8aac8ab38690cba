// SPDX-License-Identifier: AGPL-3.0-or-later
// Grey drawing for e-paper (tovpdf_epaper.h), seen from a host: the grey is
// the luma of the colour render, the 4-bit form packs the nearest levels,
// the contrast curve and night mode change the grey as documented, the
// dithering keeps a flat area's mean and leaves text as rounding makes it,
// and bad arguments are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/colour_pages.h"
#include "tests/support/drawing_pages.h"
#include "tests/support/files.h"
#include "tests/support/open_pdf.h"
#include "tests/support/pdf_builder.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_epaper.h"
#include "tovpdf/tovpdf_reader.h"

namespace {

// A grey bitmap unpacked to one 0..255 byte a pixel (4-bit levels times 17).
struct Grey {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> v;
  uint8_t At(int x, int y) const { return v[static_cast<size_t>(y) * width + x]; }
};

Grey Unpack(ITovGreyBitmap* bitmap) {
  Grey g;
  g.width = bitmap->GetWidth();
  g.height = bitmap->GetHeight();
  const int bits = bitmap->GetBitsPerPixel();
  const int stride = bitmap->GetStride();
  EXPECT_EQ(stride, bits == 4 ? (g.width + 1) / 2 : g.width);
  const uint8_t* p = bitmap->GetPixels();
  g.v.resize(static_cast<size_t>(g.width) * g.height);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      const uint8_t b = p[static_cast<size_t>(y) * stride + (bits == 4 ? x / 2 : x)];
      g.v[static_cast<size_t>(y) * g.width + x] =
          bits == 4 ? static_cast<uint8_t>(((x & 1) != 0 ? b & 15 : b >> 4) * 17) : b;
    }
  return g;
}

// The BT.601 luma of a BGRA bitmap (opaque, on white).
Grey Luma(ITovBitmap* bitmap) {
  Grey g;
  g.width = bitmap->GetWidth();
  g.height = bitmap->GetHeight();
  const uint8_t* p = bitmap->GetPixels();
  g.v.resize(static_cast<size_t>(g.width) * g.height);
  for (size_t i = 0; i < g.v.size(); ++i)
    g.v[i] = static_cast<uint8_t>(std::lround(0.114 * p[i * 4] + 0.587 * p[i * 4 + 1] + 0.299 * p[i * 4 + 2]));
  return g;
}

// Every pixel of a grey drawing is the luma of the colour one within a
// level (only a luma that lies a hair from a half may round the other way).
void ExpectLuma(const Grey& grey, const Grey& luma) {
  ASSERT_EQ(grey.width, luma.width);
  ASSERT_EQ(grey.height, luma.height);
  int largest = 0;
  size_t worst = 0;
  for (size_t i = 0; i < grey.v.size(); ++i) {
    const int d = std::abs(grey.v[i] - luma.v[i]);
    if (d > largest) {
      largest = d;
      worst = i;
    }
  }
  EXPECT_LE(largest, 1) << "at pixel (" << worst % grey.width << ", " << worst / grey.width << "): grey "
                        << int{grey.v[worst]} << ", luma " << int{luma.v[worst]};
}

TovGreyOptions Options(int bits, uint32_t dither = TOV_DITHER_NONE, float gamma = 1.0f, uint32_t flags = 0) {
  return TovGreyOptions{sizeof(TovGreyOptions), bits, flags, dither, gamma};
}

class GreyRender : public ::testing::Test {
 protected:
  void SetUp() override {
    epaper_ = TovGetEpaper();
    ASSERT_NE(epaper_, nullptr);
  }
  void TearDown() override {
    for (ITovPage* p : pages_) p->Release();
    for (ITovDocument* d : docs_) d->Release();
  }
  ITovPage* Open(const std::string& pdf) {
    ITovDocument* doc = tovtest::OpenPdfBytes(TovGetModule(), dir_, "p" + std::to_string(docs_.size()) + ".pdf", pdf);
    if (doc == nullptr) return nullptr;
    docs_.push_back(doc);
    ITovPage* page = doc->LoadPage(0);
    EXPECT_NE(page, nullptr);
    if (page != nullptr) pages_.push_back(page);
    return page;
  }
  Grey Draw(ITovPage* page, float zoom, const TovGreyOptions* options) {
    ITovGreyBitmap* bitmap = nullptr;
    EXPECT_EQ(epaper_->RenderGrey(page, zoom, options, &bitmap), TOV_OK);
    if (bitmap == nullptr) return Grey();
    EXPECT_EQ(bitmap->GetBitsPerPixel(), options != nullptr ? options->bitsPerPixel : 8);
    Grey g = Unpack(bitmap);
    bitmap->Release();
    return g;
  }

  ITovEpaper* epaper_ = nullptr;
  tovtest::TempDir dir_;
  std::vector<ITovDocument*> docs_;
  std::vector<ITovPage*> pages_;
};

// A page of flat grey squares, 100 points a side: the greys of the table
// below, left to right and top to bottom, on white.
const double kGreys[] = {0.0, 0.1, 0.25, 1.0 / 3, 0.5, 0.6, 0.77, 0.93, 1.0};

std::string SquaresPage() {
  std::string content;
  for (int i = 0; i < 9; ++i) {
    const double x = 10 + (i % 3) * 110, y = 10 + (i / 3) * 110;
    content += std::to_string(kGreys[i]) + " g " + std::to_string(x) + " " + std::to_string(y) + " 100 100 re f\n";
  }
  tovtest::DocSpec spec;
  tovtest::PageSpec page;
  page.width = page.height = 340;
  page.content = content;
  spec.pages.push_back(page);
  return tovtest::MakePdf(spec);
}

// The mean of a square's middle (10 pixels in from its edges), at zoom 1.
double SquareMean(const Grey& g, int i) {
  const int x0 = 10 + (i % 3) * 110 + 10, x1 = x0 + 80;
  const int top = 340 - (10 + (i / 3) * 110) - 100 + 10, bottom = top + 80;
  double sum = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = x0; x < x1; ++x) sum += g.At(x, y);
  return sum / (80.0 * 80.0);
}

TEST_F(GreyRender, PlainGreyIsTheLumaOfTheColourRender) {
  ITovReader* reader = TovGetReader();
  // Pages of every kind, and grey marks of every kind, which are drawn
  // straight in grey.
  std::vector<tovtest::DrawingPage> fixtures = tovtest::DrawingPages();
  fixtures.push_back({tovtest::DrawingKind::kVector, "grey of every kind",
                      tovtest::ColourProbePage(tovtest::GreyOfEveryKind())});
  for (const tovtest::DrawingPage& fixture : fixtures) {
    ITovPage* page = Open(fixture.pdf);
    ASSERT_NE(page, nullptr) << fixture.name;
    ITovPageReader* pr = reader->GetPageReader(page);
    ASSERT_NE(pr, nullptr);
    // Zoom 2.3 is drawn in bands on the render threads, zoom 1 in one.
    for (float zoom : {1.0f, 2.3f}) {
      SCOPED_TRACE(std::string(fixture.name) + " at zoom " + std::to_string(zoom));
      ITovBitmap* colour = page->Render(zoom, 1);
      ASSERT_NE(colour, nullptr);
      ExpectLuma(Draw(page, zoom, nullptr), Luma(colour));
      colour->Release();

      const TovGreyOptions all = Options(8, TOV_DITHER_NONE, 1.0f, TOV_GREY_ALL_ANNOTATIONS);
      ITovBitmap* everything = pr->RenderAll(zoom, 1, 0);
      ASSERT_NE(everything, nullptr);
      const Grey allGrey = Draw(page, zoom, &all);
      ExpectLuma(allGrey, Luma(everything));
      everything->Release();
    }
    pr->Release();
  }
}

TEST_F(GreyRender, FourBitsHoldTheNearestLevelHighNibbleFirst) {
  // 601 points wide: an odd number of pixels at zoom 1, so every row ends in
  // half a byte.
  ITovPage* page = Open(tovtest::DrawingPages()[0].pdf);
  ASSERT_NE(page, nullptr);
  const Grey grey = Draw(page, 1.0f, nullptr);
  ASSERT_EQ(grey.width % 2, 1);
  const TovGreyOptions four = Options(4);
  ITovGreyBitmap* bitmap = nullptr;
  ASSERT_EQ(epaper_->RenderGrey(page, 1.0f, &four, &bitmap), TOV_OK);
  ASSERT_EQ(bitmap->GetWidth(), grey.width);
  const int stride = bitmap->GetStride();
  ASSERT_EQ(stride, (grey.width + 1) / 2);
  long mismatches = 0, oddTails = 0;
  for (int y = 0; y < grey.height; ++y) {
    const uint8_t* row = bitmap->GetPixels() + static_cast<size_t>(y) * stride;
    for (int x = 0; x < grey.width; ++x) {
      const int level = (x & 1) != 0 ? row[x / 2] & 15 : row[x / 2] >> 4;
      // The nearest of 0, 17, ... 255.
      mismatches += level != (grey.At(x, y) + 8) / 17;
    }
    oddTails += (row[stride - 1] & 15) != 0;
  }
  bitmap->Release();
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(oddTails, 0);
  // Dithered rows (white ones written whole, the others pixel by pixel) end
  // in half a byte too.
  for (uint32_t dither : {TOV_DITHER_ORDERED, TOV_DITHER_DIFFUSION})
    for (uint32_t flags : {0u, uint32_t{TOV_GREY_INVERT}}) {
      const TovGreyOptions dithered = Options(4, dither, 1.0f, flags);
      ASSERT_EQ(epaper_->RenderGrey(page, 1.0f, &dithered, &bitmap), TOV_OK);
      long tails = 0;
      for (int y = 0; y < bitmap->GetHeight(); ++y)
        tails += (bitmap->GetPixels()[static_cast<size_t>(y) * stride + stride - 1] & 15) != 0;
      EXPECT_EQ(tails, 0) << "dither " << dither << ", flags " << flags;
      // The paper's corner: white, or black at night.
      EXPECT_EQ(bitmap->GetPixels()[0], flags != 0 ? 0x00 : 0xFF) << "dither " << dither;
      bitmap->Release();
    }
}

TEST_F(GreyRender, TheCurveAndNightChangeEachGreyAsDocumented) {
  ITovPage* page = Open(SquaresPage());
  ASSERT_NE(page, nullptr);
  const Grey plain = Draw(page, 1.0f, nullptr);
  struct Case {
    const char* name;
    TovGreyOptions options;
    int (*expect)(int v);
  };
  const Case cases[] = {
      {"gamma 0 means 1", Options(8, TOV_DITHER_NONE, 0.0f), [](int v) { return v; }},
      {"gamma 2 darkens", Options(8, TOV_DITHER_NONE, 2.0f),
       [](int v) { return static_cast<int>(std::lround(255 * std::pow(v / 255.0, 2.0))); }},
      {"gamma 0.5 lightens", Options(8, TOV_DITHER_NONE, 0.5f),
       [](int v) { return static_cast<int>(std::lround(255 * std::pow(v / 255.0, 0.5))); }},
      {"night", Options(8, TOV_DITHER_NONE, 1.0f, TOV_GREY_INVERT), [](int v) { return 255 - v; }},
      {"night in 4 bits", Options(4, TOV_DITHER_NONE, 1.0f, TOV_GREY_INVERT),
       [](int v) { return (15 - (v + 8) / 17) * 17; }},
      {"night, gamma 2, 4 bits", Options(4, TOV_DITHER_NONE, 2.0f, TOV_GREY_INVERT),
       [](int v) { return (15 - (static_cast<int>(std::lround(255 * std::pow(v / 255.0, 2.0))) + 8) / 17) * 17; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Grey got = Draw(page, 1.0f, &c.options);
    ASSERT_EQ(got.v.size(), plain.v.size());
    int worst = 0;
    for (size_t i = 0; i < got.v.size(); ++i) worst = std::max(worst, std::abs(got.v[i] - c.expect(plain.v[i])));
    EXPECT_EQ(worst, 0);
  }
  // Black and white stay under any curve.
  const TovGreyOptions strong = Options(8, TOV_DITHER_NONE, 3.0f);
  const Grey curved = Draw(page, 1.0f, &strong);
  EXPECT_EQ(curved.At(0, 0), 255);
  EXPECT_EQ(curved.At(50, 340 - 60), 0);  // the black square
}

TEST_F(GreyRender, DitheringKeepsAFlatAreasMeanInLevelsOnly) {
  ITovPage* page = Open(SquaresPage());
  ASSERT_NE(page, nullptr);
  const Grey plain = Draw(page, 1.0f, nullptr);
  for (uint32_t dither : {TOV_DITHER_ORDERED, TOV_DITHER_DIFFUSION})
    for (int bits : {8, 4}) {
      SCOPED_TRACE("dither " + std::to_string(dither) + ", " + std::to_string(bits) + " bits");
      const TovGreyOptions options = Options(bits, dither);
      const Grey got = Draw(page, 1.0f, &options);
      ASSERT_EQ(got.v.size(), plain.v.size());
      for (size_t i = 0; i < got.v.size(); ++i) ASSERT_EQ(got.v[i] % 17, 0) << "pixel " << i;
      for (int i = 0; i < 9; ++i) {
        const double want = SquareMean(plain, i);
        EXPECT_NEAR(SquareMean(got, i), want, 2.0) << "square " << i;
        // A grey between levels is made of two of them, not rounded to one.
        int lo = 255, hi = 0;
        for (int y = 0; y < 20; ++y)
          for (int x = 0; x < 20; ++x) {
            const int v = got.At(30 + (i % 3) * 110 + x, 340 - (10 + (i / 3) * 110) - 70 + y);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
          }
        if (std::lround(want) % 17 != 0) EXPECT_EQ(hi - lo, 17) << "square " << i;
        else EXPECT_EQ(hi, lo) << "square " << i;
      }
    }
}

TEST_F(GreyRender, DitheringLeavesTextAsRoundingMakesIt) {
  ITovPage* page = Open(tovtest::DrawingPages()[0].pdf);
  ASSERT_NE(page, nullptr);
  const TovGreyOptions rounded = Options(4);
  const Grey want = Draw(page, 1.5f, &rounded);
  for (uint32_t dither : {TOV_DITHER_ORDERED, TOV_DITHER_DIFFUSION}) {
    const TovGreyOptions options = Options(4, dither);
    const Grey got = Draw(page, 1.5f, &options);
    ASSERT_EQ(got.v.size(), want.v.size());
    long differ = 0;
    for (size_t i = 0; i < got.v.size(); ++i) differ += got.v[i] != want.v[i];
    // Only the odd grey pixel inside a letter's bowl away from any edge.
    EXPECT_LT(differ, static_cast<long>(got.v.size() / 1000)) << "dither " << dither;
  }
}

TEST_F(GreyRender, RefusesWhatItCannotDraw) {
  ITovPage* page = Open(SquaresPage());
  ASSERT_NE(page, nullptr);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  TovGreyOptions small = Options(8);
  small.size = sizeof(TovGreyOptions) - 4;
  struct Case {
    const char* name;
    ITovPage* page;
    float zoom;
    TovGreyOptions options;
  };
  const Case cases[] = {
      {"no page", nullptr, 1, Options(8)},
      {"a document as a page", reinterpret_cast<ITovPage*>(docs_[0]), 1, Options(8)},
      {"negative zoom", page, -1, Options(8)},
      {"NaN zoom", page, nan, Options(8)},
      {"infinite zoom", page, inf, Options(8)},
      {"short record", page, 1, small},
      {"3 bits", page, 1, Options(3)},
      {"1 bit", page, 1, Options(1)},
      {"unknown flag", page, 1, Options(8, 0, 1, 8u)},
      {"unknown dither", page, 1, Options(8, 3)},
      {"gamma too small", page, 1, Options(8, 0, 0.05f)},
      {"gamma too large", page, 1, Options(8, 0, 11.0f)},
      {"gamma NaN", page, 1, Options(8, 0, nan)},
      {"gamma negative", page, 1, Options(8, 0, -2.0f)},
  };
  for (const Case& c : cases) {
    ITovGreyBitmap* out = reinterpret_cast<ITovGreyBitmap*>(0x1);
    EXPECT_EQ(epaper_->RenderGrey(c.page, c.zoom, &c.options, &out), TOV_E_INVALIDARG) << c.name;
    EXPECT_EQ(out, nullptr) << c.name;
  }
  EXPECT_EQ(epaper_->RenderGrey(page, 1, nullptr, nullptr), TOV_E_INVALIDARG);
  // A page already released.
  ITovPage* gone = docs_[0]->LoadPage(0);
  ASSERT_NE(gone, nullptr);
  gone->Release();
  ITovGreyBitmap* out = nullptr;
  EXPECT_EQ(epaper_->RenderGrey(gone, 1, nullptr, &out), TOV_E_INVALIDARG);
  // Zoom 0: a bitmap without pixels, as Render gives.
  ASSERT_EQ(epaper_->RenderGrey(page, 0, nullptr, &out), TOV_OK);
  EXPECT_EQ(out->GetWidth(), 0);
  EXPECT_EQ(out->GetPixels(), nullptr);
  out->Release();
}

TEST_F(GreyRender, BitmapsOutliveTheirPageAndDocument) {
  ITovPage* page = Open(SquaresPage());
  ASSERT_NE(page, nullptr);
  const TovGreyOptions four = Options(4, TOV_DITHER_ORDERED);
  ITovGreyBitmap* a = nullptr;
  ITovGreyBitmap* b = nullptr;
  ASSERT_EQ(epaper_->RenderGrey(page, 1, nullptr, &a), TOV_OK);
  ASSERT_EQ(epaper_->RenderGrey(page, 1, &four, &b), TOV_OK);
  TearDown();
  pages_.clear();
  docs_.clear();
  EXPECT_EQ(a->GetPixels()[0], 255);
  EXPECT_EQ(b->GetPixels()[0], 0xFF);
  EXPECT_EQ(a->Release(), 0);
  EXPECT_EQ(b->Release(), 0);
}

}  // namespace
