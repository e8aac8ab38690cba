// SPDX-License-Identifier: AGPL-3.0-or-later
// Render on the render threads gives the bytes of one band, on however
// many threads the process has (ctest runs this again under
// TOVPDF_RENDER_THREADS=1, 2, 3, 4 and 8), and pictures that share JBIG2
// globals, drawn by several bands at once, are never decoded by two threads
// at once (also under ThreadSanitizer and AddressSanitizer).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "engine/engine_call.h"
#include "page/band_drawing.h"
#include "page/render_threads.h"
#include "tests/support/band_pages.h"

namespace {

using namespace bandtest;

// Render (bands on the process's render threads, however many there are)
// gives the one-band bytes; ctest runs this under several thread counts.
TEST(BandThreads, RenderOnThisManyThreadsIsOneBand) {
  // A page of each kind of drawing, and the pictures whose bands differed
  // most or whose decoders share state.
  const std::vector<std::string> names = {"text",      "vector",       "transparency",          "images",
                                          "dct-cmyk",  "two-pictures", "jbig2-globals-stretched", "scan",
                                          "type3"};
  tovtest::TempDir dir;
  for (const Page& spec : Pages()) {
    if (std::find(names.begin(), names.end(), spec.name) == names.end()) continue;
    Opened o;
    Open(dir, spec, &o);
    if (o.page == nullptr) continue;
    std::vector<float> zooms = {2.5f};
    if (spec.name == "dct-cmyk" && !kSanitized) zooms.push_back(5.2049f);
    for (const float zoom : zooms) {
      const Drawn one = DrawInBands(o.page, zoom, true, 1);
      ITovBitmap* bitmap = o.page->Render(zoom, 1);
      ASSERT_NE(bitmap, nullptr);
      Drawn got;
      got.w = bitmap->GetWidth();
      got.h = bitmap->GetHeight();
      got.bytes.assign(bitmap->GetPixels(), bitmap->GetPixels() + static_cast<size_t>(got.w) * got.h * 4);
      bitmap->Release();
      EXPECT_EQ(FirstDifferentRow(one, got), -1)
          << spec.name << " at zoom " << zoom << " on " << tov::page::RenderThreads::ConfiguredCount() << " threads";
    }
  }
}

// A page of two pictures that share one /JBIG2Globals stream (thousands of
// glyphs from one symbol dictionary), drawn again and again in bands by
// eight threads: the bands that hold the two pictures would decode them at
// once through the globals they share, which jbig2dec does not survive.
// Every drawing gives the same bytes. ctest runs it under
// TOVPDF_RENDER_THREADS=8 (elsewhere it is skipped).
TEST(BandThreads, PicturesSharingJbig2GlobalsDrawnManyTimesAtOnce) {
  const char* threads = std::getenv("TOVPDF_RENDER_THREADS");
  if (threads == nullptr || std::string(threads) != "8") GTEST_SKIP() << "runs under TOVPDF_RENDER_THREADS=8";
  const tovtest::Jbig2Variant* scanned = nullptr;
  for (const tovtest::Jbig2Variant& v : tovtest::kJbig2Variants)
    if (std::string(v.name) == "scanned_page") scanned = &v;
  ASSERT_NE(scanned, nullptr);
  tovtest::TempDir dir;
  Opened o;
  Open(dir, {"scanned", tovtest::Jbig2PagesPdf(scanned->options)}, &o);
  ASSERT_NE(o.page, nullptr);
  const Drawn one = DrawInBands(o.page, 2, true, 1);
  for (int i = 0; i < 200; ++i) {
    ITovBitmap* bitmap = o.page->Render(2, 1);
    ASSERT_NE(bitmap, nullptr);
    Drawn got;
    got.w = bitmap->GetWidth();
    got.h = bitmap->GetHeight();
    got.bytes.assign(bitmap->GetPixels(), bitmap->GetPixels() + static_cast<size_t>(got.w) * got.h * 4);
    bitmap->Release();
    ASSERT_EQ(FirstDifferentRow(one, got), -1) << "drawing " << i;
  }
}

// The same page's list drawn by several threads at once, each with a
// context of its own (as the background export draws beside the host): the
// pictures that share JBIG2 globals are never decoded by two of them at
// once, and every drawing gives the one-band bytes.
TEST(BandThreads, ThreadsDrawingPicturesThatShareGlobalsAtOnce) {
  const tovtest::Jbig2Variant* scanned = nullptr;
  for (const tovtest::Jbig2Variant& v : tovtest::kJbig2Variants)
    if (std::string(v.name) == "scanned_page") scanned = &v;
  ASSERT_NE(scanned, nullptr);
  tovtest::TempDir dir;
  Opened o;
  Open(dir, {"scanned", tovtest::Jbig2PagesPdf(scanned->options)}, &o);
  ASSERT_NE(o.page, nullptr);
  const Drawn one = DrawInBands(o.page, 1.5f, true, 1);
  fz_context* base = CTovpdfModule::Instance()->Context();
  constexpr int kThreads = 4;
  const int rounds = kSanitized ? 10 : 40;
  std::vector<fz_context*> contexts;
  for (int t = 0; t < kThreads; ++t) contexts.push_back(fz_clone_context(base));
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      fz_context* ctx = contexts[t];
      const fz_matrix ctm = fz_scale(1.5f, 1.5f);
      const fz_irect area = fz_round_rect(fz_transform_rect(o.page->Bounds(), ctm));
      for (int i = 0; i < rounds; ++i) {
        // Decoded again every round: nothing stays in the engine's store.
        fz_empty_store(ctx);
        fz_pixmap* pix = nullptr;
        EngineTry(ctx, [&] { pix = fz_new_pixmap_with_bbox(ctx, CTovpdfModule::Instance()->Bgr(), area, nullptr, 1); });
        if (pix == nullptr) {
          ++wrong;
          continue;
        }
        tov::page::DrawContentsInBands(ctx, pix, o.page->ContentsList(), ctm, true, false, nullptr, nullptr, 1);
        if (std::memcmp(pix->samples, one.bytes.data(), one.bytes.size()) != 0) ++wrong;
        fz_drop_pixmap(ctx, pix);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (fz_context* ctx : contexts) fz_drop_context(ctx);
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
