// SPDX-License-Identifier: AGPL-3.0-or-later
// Bands draw exactly the bytes of one band: a table of pages (text, paths,
// shadings, transparency, annotations, pictures of every filter and form,
// JBIG2 with and without shared globals) at zooms from 1 to 5.2, in band
// counts from 2 to 16, on opaque white and on transparent black; where the
// plan cuts pages; one band is what `mutool draw` draws; and the real books
// of the oracle set, page by page. (Render on the render threads, under
// several thread counts: band_threads_test.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "page/alpha_probe.h"
#include "page/band_plan.h"
#include "page/band_drawing.h"
#include "page/luma_rows.h"
#include "tests/support/band_pages.h"
#include "tests/support/mutool.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"

namespace {

using namespace bandtest;

// Two slanted figures, one near the top and one near the bottom, a rule and
// a frame between them.
std::string FiguresPage() {
  tovtest::PdfBuilder b;
  const int catalog = b.Reserve(), tree = b.Reserve();
  const int contents = b.AddStream("", "0 0 1 rg 100 620 m 500 650 l 300 760 l h f "
                                       "1 0 0 rg 100 40 m 500 70 l 300 180 l h f "
                                       "0 0 0 RG 2 w 50 400 m 550 400 l S "
                                       "0 g 40 300 520 200 re 41 301 518 198 re f*");
  const int page = b.Add("<< /Type /Page /Parent " + std::to_string(tree) +
                         " 0 R /MediaBox [0 0 601 777] /Contents " + std::to_string(contents) + " 0 R >>");
  b.Set(tree, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
  return b.Build(catalog);
}

TEST(BandIdentity, EveryBandCountDrawsTheBytesOfOneBand) {
  struct Zoom {
    float zoom;
    std::vector<int> bands;
  };
  // Every band count at the everyday zooms; at 5.2 (twelve million pixels)
  // a few.
  std::vector<Zoom> zooms = {{1, {2, 3, 7, 16}}, {1.5f, {2, 4, 8}}, {2.5f, {3, 7, 16}}, {3, {2, 5}}};
  if (kSanitized) zooms = {{1.5f, {3, 8}}, {2.5f, {7}}};
  tovtest::TempDir dir;
  for (const Page& spec : Pages()) {
    Opened o;
    Open(dir, spec, &o);
    if (o.page == nullptr) continue;
    // At 5.2 (twelve million pixels), where pictures are scaled up most, the
    // pages with pictures.
    std::vector<Zoom> these = zooms;
    if (spec.pictures) these.push_back({5.2049f, {8}});
    for (const Zoom& z : these) {
      const float zoom = z.zoom;
      const Drawn one = DrawInBands(o.page, zoom, true, 1);
      ASSERT_FALSE(one.bytes.empty());
      for (const int bands : z.bands) {
        const Drawn got = DrawInBands(o.page, zoom, true, bands);
        EXPECT_EQ(FirstDifferentRow(one, got), -1)
            << spec.name << " at zoom " << zoom << " in " << bands << " bands (" << one.w << " x " << one.h << ")";
      }
    }
    // Transparent black behind: the same.
    const Drawn one = DrawInBands(o.page, 2.5f, false, 1);
    const Drawn seven = DrawInBands(o.page, 2.5f, false, 7);
    EXPECT_EQ(FirstDifferentRow(one, seven), -1) << spec.name << " on transparent black";
  }
}

// The page's contents drawn for a grey result in `bands` bands: straight
// in grey, or (colour) each band in BGRA and turned into its luma.
Drawn DrawGreyInBands(CpdfPage* page, float zoom, bool colour, int bands) {
  fz_context* ctx = CTovpdfModule::Instance()->Context();
  const fz_matrix ctm = fz_scale(zoom, zoom);
  const fz_irect area = fz_round_rect(fz_transform_rect(page->Bounds(), ctm));
  fz_pixmap* pix = nullptr;
  EngineTry(ctx, [&] { pix = fz_new_pixmap_with_bbox(ctx, fz_device_gray(ctx), area, nullptr, 0); });
  Drawn d;
  if (pix == nullptr) return d;
  if (colour)
    tov::page::DrawContentsAsLumaInBands(ctx, pix, page->ContentsList(), ctm, CTovpdfModule::Instance()->Bgr(),
                                         tov::page::CanLowerAlpha(ctx, page->ContentsList()), nullptr, nullptr,
                                         bands);
  else
    tov::page::DrawContentsInBands(ctx, pix, page->ContentsList(), ctm, true, false, nullptr, nullptr, bands);
  d.w = pix->w;
  d.h = pix->h;
  d.bytes.assign(pix->samples, pix->samples + static_cast<size_t>(pix->w) * pix->h);
  fz_drop_pixmap(ctx, pix);
  return d;
}

// Grey drawings in bands: the bytes of one band, straight in grey for grey
// pages and in colour for the others; drawn in colour they are the luma of
// the BGRA drawing.
TEST(BandIdentity, GreyBandsDrawTheBytesOfOneBand) {
  tovtest::TempDir dir;
  const std::vector<float> zooms = kSanitized ? std::vector<float>{2.5f} : std::vector<float>{1.5f, 2.5f};
  for (const Page& spec : Pages()) {
    Opened o;
    Open(dir, spec, &o);
    if (o.page == nullptr) continue;
    // The way the page's grey drawing takes. (The engine's glyph cache keeps
    // a Type3 glyph that paints its own colours in the colour space it was
    // first drawn in, so one page is drawn one way only.)
    const bool colour = o.page->GreyContentsWay().colour;
    for (const float zoom : zooms) {
      SCOPED_TRACE(spec.name + " at zoom " + std::to_string(zoom) + (colour ? " in colour" : " in grey"));
      const Drawn one = DrawGreyInBands(o.page, zoom, colour, 1);
      ASSERT_FALSE(one.bytes.empty());
      const Drawn seven = DrawGreyInBands(o.page, zoom, colour, 7);
      EXPECT_TRUE(one.bytes == seven.bytes);
      if (!colour) continue;
      const Drawn bgra = DrawInBands(o.page, zoom, true, 1);
      std::vector<uint8_t> luma(one.bytes.size());
      tov::page::LumaOfBgra(bgra.bytes.data(), luma.data(), luma.size());
      EXPECT_TRUE(one.bytes == luma);
    }
  }
}

// How many bands the plan cuts a page into: text and rules anywhere, paths
// and pictures only between them, a page-covering picture not at all.
TEST(BandIdentity, PagesAreCutWhereNothingCrossesTheCut) {
  fz_context* ctx = CTovpdfModule::Instance()->Context();
  tovtest::TempDir dir;
  const struct {
    const char* name;
    int atLeast, atMost;
  } cases[] = {// text and upright or level edges anywhere
               {"text", 8, 8},
               {"figures", 4, 8},
               // between pictures, never through one
               {"two-pictures", 2, 8},
               {"scan", 1, 1},
               {"flate-2x2-page", 1, 1},
               // a stroke from corner to corner
               {"vector", 1, 1}};
  std::vector<Page> pages = Pages();
  pages.push_back({"figures", FiguresPage()});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto it = std::find_if(pages.begin(), pages.end(), [&](const Page& p) { return p.name == c.name; });
    ASSERT_NE(it, pages.end());
    Opened o;
    Open(dir, *it, &o);
    ASSERT_NE(o.page, nullptr);
    const fz_matrix ctm = fz_scale(2.5f, 2.5f);
    const fz_irect area = fz_round_rect(fz_transform_rect(o.page->Bounds(), ctm));
    int rows[tov::page::kMaxPlannedBands + 1];
    const int n = tov::page::BandRows(ctx, o.page->ContentsList(), ctm, area, 8, 16, rows);
    EXPECT_GE(n, c.atLeast);
    EXPECT_LE(n, c.atMost);
    EXPECT_EQ(rows[0], area.y0);
    EXPECT_EQ(rows[n], area.y1);
    for (int i = 0; i < n; ++i) EXPECT_GE(rows[i + 1] - rows[i], 16);
  }
}

// One band, drawn without composition, is the bytes of mutool's drawing.
TEST(BandIdentity, OneBandIsWhatMutoolDraws) {
  fz_context* ctx = CTovpdfModule::Instance()->Context();
  tovtest::TempDir dir;
  for (const Page& spec : Pages()) {
    Opened o;
    Open(dir, spec, &o);
    if (o.page == nullptr) continue;
    if (spec.annotated || tov::page::CanLowerAlpha(ctx, o.page->ContentsList())) continue;
    for (const float zoom : {1.5f, 2.5f}) {
      const Drawn one = DrawInBands(o.page, zoom, true, 1);
      const tovtest::RgbImage mutool = tovtest::RenderWithMutool(dir.File(spec.name + ".pdf"), spec.index, zoom);
      ASSERT_TRUE(mutool.ok()) << spec.name;
      ASSERT_EQ(mutool.width, one.w);
      ASSERT_EQ(mutool.height, one.h);
      long differ = 0;
      for (size_t i = 0; i < static_cast<size_t>(one.w) * one.h; ++i)
        for (int k = 0; k < 3; ++k) differ += one.bytes[i * 4 + 2 - k] != mutool.rgb[i * 3 + k];
      EXPECT_EQ(differ, 0) << spec.name << " at zoom " << zoom;
    }
  }
}

// Every page of the real books, in bands and in one band.
TEST(BandIdentity, RealBooksPageByPage) {
  CTovpdfModule* module = CTovpdfModule::Instance();
  for (const char* book : tovtest::kBooks) {
    if (!tovtest::HaveFile(book)) continue;
    SCOPED_TRACE(book);
    ITovDocument* doc = tovtest::OpenPdfFile(module, book);
    ASSERT_NE(doc, nullptr);
    const int pages = doc->GetPageCount();
    // Under the sanitizers every seventh page.
    const int step = kSanitized ? 7 : 1;
    int cut = 0, seen = 0;
    for (int i = 0; i < pages; i += step) {
      auto* page = static_cast<CpdfPage*>(doc->LoadPage(i));
      ASSERT_NE(page, nullptr);
      const Drawn one = DrawInBands(page, 2, true, 1);
      const Drawn banded = DrawInBands(page, 2, true, 7);
      EXPECT_EQ(FirstDifferentRow(one, banded), -1) << "page " << i + 1;
      const fz_matrix ctm = fz_scale(2, 2);
      const fz_irect area = fz_round_rect(fz_transform_rect(page->Bounds(), ctm));
      int rows[tov::page::kMaxPlannedBands + 1];
      ++seen;
      if (tov::page::BandRows(module->Context(), page->ContentsList(), ctm, area, 8, 32, rows) >= 4) ++cut;
      page->Release();
    }
    // Books of text and figures: most pages still go to several threads.
    std::printf("%s: %d of %d pages in four bands or more\n", book, cut, seen);
    EXPECT_GT(cut, seen / 2);
    doc->Release();
  }
}

}  // namespace
