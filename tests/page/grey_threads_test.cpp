// SPDX-License-Identifier: AGPL-3.0-or-later
// Grey drawing from several host threads at once, each on a document of its
// own: every drawing goes through the shared render threads (bands, then the
// dithered rows in parts) and comes out as the same drawing made alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "module/cpdf_epaper.h"
#include "module/tovpdf_module.h"
#include "tests/support/drawing_pages.h"
#include "tests/support/files.h"
#include "tests/support/open_pdf.h"

namespace {

std::vector<uint8_t> Draw(ITovPage* page, float zoom, const TovGreyOptions& options) {
  ITovGreyBitmap* bitmap = nullptr;
  if (CpdfEpaper::Instance()->RenderGrey(page, zoom, &options, &bitmap) != TOV_OK) return {};
  const size_t bytes = static_cast<size_t>(bitmap->GetStride()) * bitmap->GetHeight();
  std::vector<uint8_t> out(bitmap->GetPixels(), bitmap->GetPixels() + bytes);
  bitmap->Release();
  return out;
}

TEST(GreyThreads, DrawingsAtOnceEqualDrawingsAlone) {
  tovtest::TempDir dir;
  const std::vector<tovtest::DrawingPage> fixtures = tovtest::DrawingPages();
  // Zoom 2 is drawn in bands on the render threads (a page of some two
  // million pixels).
  const float zoom = 2.0f;
  const TovGreyOptions kinds[] = {
      {sizeof(TovGreyOptions), 8, 0, TOV_DITHER_NONE, 1.0f},
      {sizeof(TovGreyOptions), 4, TOV_GREY_INVERT, TOV_DITHER_ORDERED, 1.6f},
      {sizeof(TovGreyOptions), 4, TOV_GREY_ALL_ANNOTATIONS, TOV_DITHER_DIFFUSION, 1.0f},
  };
  struct Worker {
    ITovDocument* doc = nullptr;
    ITovPage* page = nullptr;
    std::vector<std::vector<uint8_t>> alone;
    bool same = true;
  };
  std::vector<Worker> workers(3);
  for (size_t i = 0; i < workers.size(); ++i) {
    const tovtest::DrawingPage& fixture = fixtures[(i * 2 + 1) % fixtures.size()];
    workers[i].doc = tovtest::OpenPdfBytes(CTovpdfModule::Instance(), dir, std::to_string(i) + ".pdf", fixture.pdf);
    ASSERT_NE(workers[i].doc, nullptr);
    workers[i].page = workers[i].doc->LoadPage(0);
    ASSERT_NE(workers[i].page, nullptr);
    for (const TovGreyOptions& kind : kinds) {
      workers[i].alone.push_back(Draw(workers[i].page, zoom, kind));
      ASSERT_FALSE(workers[i].alone.back().empty());
    }
  }
  std::vector<std::thread> threads;
  for (Worker& w : workers)
    threads.emplace_back([&w, &kinds, zoom] {
      for (size_t k = 0; k < 3; ++k) w.same = w.same && Draw(w.page, zoom, kinds[k]) == w.alone[k];
    });
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < workers.size(); ++i) {
    EXPECT_TRUE(workers[i].same) << "worker " << i;
    workers[i].page->Release();
    workers[i].doc->Release();
  }
}

}  // namespace
