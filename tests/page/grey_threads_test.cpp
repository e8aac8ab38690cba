// SPDX-License-Identifier: AGPL-3.0-or-later
// Grey drawing from several threads at once, each with an engine context
// of its own (as the background export draws beside the host; the host's
// own calls come from one thread at a time): every drawing goes through the
// shared render threads in bands and comes out as the same drawing made
// alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "module/tovpdf_module.h"
#include "page/cpdf_page.h"
#include "page/grey_drawing.h"
#include "page/grey_levels.h"
#include "page/grey_page.h"
#include "tests/support/drawing_pages.h"
#include "tests/support/files.h"
#include "tests/support/open_pdf.h"

namespace {

// The page's contents in grey at zoom, drawn with ctx.
std::vector<uint8_t> Draw(fz_context* ctx, CpdfPage* page, float zoom) {
  const fz_matrix ctm = fz_scale(zoom, zoom);
  const fz_irect area = fz_round_rect(fz_transform_rect(page->Bounds(), ctm));
  fz_pixmap* pix = tov::page::DrawGreyContents(ctx, page->ContentsList(), ctm, area, nullptr, nullptr);
  if (pix == nullptr) return {};
  std::vector<uint8_t> out(pix->samples, pix->samples + static_cast<size_t>(pix->stride) * pix->h);
  fz_drop_pixmap(ctx, pix);
  return out;
}

TEST(GreyThreads, DrawingsAtOnceEqualDrawingsAlone) {
  tovtest::TempDir dir;
  const std::vector<tovtest::DrawingPage> fixtures = tovtest::DrawingPages();
  // Zoom 2 is drawn in bands on the render threads (a page of some two
  // million pixels).
  const float zoom = 2.0f;
  fz_context* base = CTovpdfModule::Instance()->Context();
  struct Worker {
    ITovDocument* doc = nullptr;
    CpdfPage* page = nullptr;
    fz_context* ctx = nullptr;
    std::vector<uint8_t> alone;
    bool same = true;
  };
  std::vector<Worker> workers(3);
  for (size_t i = 0; i < workers.size(); ++i) {
    const tovtest::DrawingPage& fixture = fixtures[(i * 2 + 1) % fixtures.size()];
    workers[i].doc = tovtest::OpenPdfBytes(CTovpdfModule::Instance(), dir, std::to_string(i) + ".pdf", fixture.pdf);
    ASSERT_NE(workers[i].doc, nullptr);
    workers[i].page = static_cast<CpdfPage*>(workers[i].doc->LoadPage(0));
    ASSERT_NE(workers[i].page, nullptr);
    workers[i].alone = Draw(base, workers[i].page, zoom);
    ASSERT_FALSE(workers[i].alone.empty());
    workers[i].ctx = fz_clone_context(base);
    ASSERT_NE(workers[i].ctx, nullptr);
  }
  std::vector<std::thread> threads;
  for (Worker& w : workers)
    threads.emplace_back([&w, zoom] {
      for (int k = 0; k < 3; ++k) w.same = w.same && Draw(w.ctx, w.page, zoom) == w.alone;
    });
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < workers.size(); ++i) {
    EXPECT_TRUE(workers[i].same) << "worker " << i;
    fz_drop_context(workers[i].ctx);
    workers[i].page->Release();
    workers[i].doc->Release();
  }
}

TEST(GreyThreads, DitheredRowsMadeInPartsEqualOnePassDownThePage) {
  // A text page at zoom 1 (some 470,000 pixels): its 4-bit rows are made in
  // parts on the render threads, error diffusion's in the parts that start
  // below white rows; the same bytes as one pass on this thread.
  tovtest::TempDir dir;
  ITovDocument* doc =
      tovtest::OpenPdfBytes(CTovpdfModule::Instance(), dir, "text.pdf", tovtest::DrawingPages().front().pdf);
  ASSERT_NE(doc, nullptr);
  auto* page = static_cast<CpdfPage*>(doc->LoadPage(0));
  ASSERT_NE(page, nullptr);
  fz_context* ctx = CTovpdfModule::Instance()->Context();
  const fz_matrix ctm = fz_scale(1, 1);
  fz_pixmap* grey = tov::page::DrawGreyContents(ctx, page->ContentsList(), ctm,
                                                fz_round_rect(fz_transform_rect(page->Bounds(), ctm)), nullptr, nullptr);
  ASSERT_NE(grey, nullptr);
  for (tov::page::GreyDither dither : {tov::page::GreyDither::kOrdered, tov::page::GreyDither::kDiffusion}) {
    tov::page::GreyRequest request;
    request.look.bitsPerPixel = 4;
    request.look.dither = dither;
    ITovGreyBitmap* bitmap = nullptr;
    ASSERT_EQ(tov::page::RenderPageGrey(*page, request, &bitmap), TOV_OK);
    const int stride = tov::page::GreyStride(grey->w, 4);
    std::vector<uint8_t> onePass(static_cast<size_t>(stride) * grey->h);
    tov::page::MakeGreyRows(grey->samples, static_cast<int>(grey->stride), grey->w, grey->h, request.look,
                            onePass.data(), stride, 0, grey->h);
    ASSERT_EQ(bitmap->GetStride(), stride);
    ASSERT_EQ(bitmap->GetHeight(), grey->h);
    EXPECT_TRUE(std::memcmp(bitmap->GetPixels(), onePass.data(), onePass.size()) == 0)
        << "dither " << static_cast<int>(dither);
    bitmap->Release();
  }
  fz_drop_pixmap(ctx, grey);
  page->Release();
  doc->Release();
}

}  // namespace
