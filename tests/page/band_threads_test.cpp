// SPDX-License-Identifier: AGPL-3.0-or-later
// Render on the render threads gives the bytes of one band, on however
// many threads the process has (ctest runs this again under
// TOVPDF_RENDER_THREADS=1, 2, 3, 4 and 8), and pictures that share JBIG2
// globals, drawn by several bands at once, are never decoded by two threads
// at once (also under ThreadSanitizer and AddressSanitizer).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page/render_threads.h"
#include "tests/support/band_pages.h"

namespace {

using namespace bandtest;

// Render (bands on the process's render threads, however many there are)
// gives the one-band bytes; ctest runs this under several thread counts.
TEST(BandThreads, RenderOnThisManyThreadsIsOneBand) {
  tovtest::TempDir dir;
  for (const Page& spec : Pages()) {
    if (spec.annotated) continue;  // Render draws its annotations too
    Opened o;
    Open(dir, spec, &o);
    if (o.page == nullptr) continue;
    for (const float zoom : {2.5f, 5.2049f}) {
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

}  // namespace
