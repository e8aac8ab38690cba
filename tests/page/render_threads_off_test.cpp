// SPDX-License-Identifier: AGPL-3.0-or-later
// Rendering with the render threads turned off (TOVPDF_RENDER_THREADS=1):
// no pool is made, every render is one band on the calling thread, and it
// is exactly what MuPDF's own renderer draws, opaque on white.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "module/tovpdf_module.h"
#include "page/band_drawing.h"
#include "page/render_threads.h"
#include "tests/support/drawing_pages.h"
#include "tests/support/files.h"
#include "tests/support/mutool.h"
#include "tests/support/open_pdf.h"

namespace {

// Before the first render reads it (the count is read once per process).
const bool kThreadsOff = setenv(tov::page::RenderThreads::kThreadsVariable, "1", 1) == 0;

TEST(RenderThreadsOff, OneBandOnTheCallingThread) {
  ASSERT_TRUE(kThreadsOff);
  EXPECT_EQ(tov::page::RenderThreads::ConfiguredCount(), 1);
  EXPECT_EQ(tov::page::BandCount(2000, 3000), 1);
  EXPECT_EQ(tov::page::RenderThreads::Shared(CTovpdfModule::Instance()->Context()), nullptr);

  tovtest::TempDir dir;
  for (const tovtest::DrawingPage& spec : tovtest::DrawingPages()) {
    if (spec.kind != tovtest::DrawingKind::kVector && spec.kind != tovtest::DrawingKind::kTransparency) continue;
    SCOPED_TRACE(spec.name);
    const std::string path = dir.File("page.pdf");
    tovtest::WriteFile(path, spec.pdf);
    ITovDocument* doc = tovtest::OpenPdfFile(CTovpdfModule::Instance(), path);
    ASSERT_NE(doc, nullptr);
    ITovPage* page = doc->LoadPage(0);
    ASSERT_NE(page, nullptr);
    ITovBitmap* bitmap = page->Render(2.5f, 1);
    ASSERT_NE(bitmap, nullptr);
    const tovtest::RgbImage mutool = tovtest::RenderWithMutool(path, 0, 2.5f);
    ASSERT_EQ(mutool.width, bitmap->GetWidth());
    ASSERT_EQ(mutool.height, bitmap->GetHeight());
    const uint8_t* p = bitmap->GetPixels();
    long colour = 0, alpha = 0;
    for (size_t i = 0; i < mutool.rgb.size() / 3; ++i) {
      for (int k = 0; k < 3; ++k) colour += p[i * 4 + 2 - k] != mutool.rgb[i * 3 + k];
      alpha += p[i * 4 + 3] != 255;
    }
    EXPECT_EQ(colour, 0);
    EXPECT_EQ(alpha, 0);
    bitmap->Release();
    page->Release();
    doc->Release();
  }
  EXPECT_EQ(tov::page::RenderThreads::Shared(CTovpdfModule::Instance()->Context()), nullptr);
}

}  // namespace
