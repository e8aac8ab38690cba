// SPDX-License-Identifier: AGPL-3.0-or-later
// Type3 glyphs that paint their own colours: whatever the module drew of the
// page before (its content box, its grey drawing), Render draws them in
// their colours, as MuPDF's own tool does. The engine's glyph cache keeps
// such a glyph as drawn the first time, in the colour model of that drawing.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

#include "tests/support/files.h"
#include "tests/support/mutool.h"
#include "tests/support/open_pdf.h"
#include "tests/support/pdf_builder.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_epaper.h"

namespace {

// One page of 200 x 200 points: a line of red Type3 squares (each glyph
// sets its own colour: d0) beside black text.
std::string ColouredGlyphsPdf() {
  tovtest::PdfBuilder b;
  const int catalog = b.Reserve();
  const int pages = b.Reserve();
  const int font = b.Reserve();
  const int glyph = b.AddStream("", "100 0 d0 1 0 0 rg 10 10 80 80 re f");
  b.Set(font, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 100 100] /FontMatrix [0.01 0 0 0.01 0 0] "
              "/CharProcs << /a " + std::to_string(glyph) + " 0 R >> /Encoding << /Type /Encoding "
              "/Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [100] >>");
  const int helvetica = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  const int contents = b.AddStream("", "BT /T3 30 Tf 20 120 Td (aaaa) Tj ET BT /F1 20 Tf 20 60 Td (Text) Tj ET");
  const int page = b.Add("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /MediaBox [0 0 200 200] "
                         "/Contents " + std::to_string(contents) + " 0 R /Resources << /Font << /T3 " +
                         std::to_string(font) + " 0 R /F1 " + std::to_string(helvetica) + " 0 R >> >> >>");
  b.Set(pages, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
  return b.Build(catalog);
}

// Pixels of the BGRA render whose colour is more than 8 levels from MuPDF's.
int PixelsApartFromMutool(ITovBitmap* bitmap, const tovtest::RgbImage& mutool) {
  if (bitmap == nullptr || bitmap->GetWidth() != mutool.width || bitmap->GetHeight() != mutool.height) return -1;
  int apart = 0;
  const uint8_t* bgra = bitmap->GetPixels();
  for (int y = 0; y < mutool.height; ++y)
    for (int x = 0; x < mutool.width; ++x) {
      const uint8_t* p = bgra + (static_cast<size_t>(y) * mutool.width + x) * 4;
      const uint8_t* q = mutool.at(x, y);
      if (std::abs(p[2] - q[0]) > 8 || std::abs(p[1] - q[1]) > 8 || std::abs(p[0] - q[2]) > 8) ++apart;
    }
  return apart;
}

TEST(ColouredGlyphs, RenderKeepsTheirColoursWhateverWasDrawnBefore) {
  tovtest::TempDir dir;
  const std::string path = dir.File("glyphs.pdf");
  tovtest::WriteFile(path, ColouredGlyphsPdf());
  // The content box draws the page at four pixels a point: Render and the
  // grey drawings at that zoom too, so that Render meets the glyphs they drew.
  constexpr float kZoom = 4.0f;
  const tovtest::RgbImage mutool = tovtest::RenderWithMutool(path, 0, kZoom);
  ASSERT_TRUE(mutool.ok());
  ASSERT_GT(mutool.Count(0, 0, mutool.width, mutool.height, 255, 0, 0, 8), 1000);
  struct Before {
    const char* name;
    void (*draw)(ITovPage*);
  };
  const Before befores[] = {
      {"the content box", [](ITovPage* page) {
         StextRect box;
         EXPECT_EQ(TovGetEpaper()->GetContentBox(page, &box), TOV_DONE);
       }},
      {"8-bit grey", [](ITovPage* page) {
         const TovGreyOptions options = {sizeof options, 8, 0, TOV_DITHER_NONE, 1.0f};
         ITovGreyBitmap* grey = nullptr;
         EXPECT_EQ(TovGetEpaper()->RenderGrey(page, kZoom, &options, &grey), TOV_OK);
         if (grey != nullptr) grey->Release();
       }},
      {"4-bit grey, dithered", [](ITovPage* page) {
         const TovGreyOptions options = {sizeof options, 4, 0, TOV_DITHER_ORDERED, 1.0f};
         ITovGreyBitmap* grey = nullptr;
         EXPECT_EQ(TovGetEpaper()->RenderGrey(page, kZoom, &options, &grey), TOV_OK);
         if (grey != nullptr) grey->Release();
       }},
  };
  for (const Before& before : befores) {
    SCOPED_TRACE(before.name);
    // A document of its own each time: its fonts, and with them the cached
    // glyphs, are new.
    ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path);
    ASSERT_NE(doc, nullptr);
    ITovPage* page = doc->LoadPage(0);
    ASSERT_NE(page, nullptr);
    before.draw(page);
    ITovBitmap* colour = page->Render(kZoom, 1);
    EXPECT_EQ(PixelsApartFromMutool(colour, mutool), 0);
    if (colour != nullptr) colour->Release();
    page->Release();
    doc->Release();
  }
}

// The page images of the background export are drawn in RGB for the PNG
// file, Render in BGR: a Render at a page image's scale meets the glyphs the
// export drew.
TEST(ColouredGlyphs, RenderKeepsTheirColoursAfterThePageImages) {
  tovtest::TempDir dir;
  const std::string path = dir.File("glyphs.pdf");
  tovtest::WriteFile(path, ColouredGlyphsPdf());
  constexpr float kZoom = 480.0f / 200.0f;  // the page images' 480 pixels
  const tovtest::RgbImage mutool = tovtest::RenderWithMutool(path, 0, kZoom);
  ASSERT_TRUE(mutool.ok());
  ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path);
  ASSERT_NE(doc, nullptr);
  ITovPage* page = doc->LoadPage(0);
  ASSERT_NE(page, nullptr);
  struct Ended {
    std::mutex mutex;
    std::condition_variable cv;
    bool ended = false;
  } ended;
  const std::u16string prefix = tovtest::U16(dir.File("page-"));
  ASSERT_EQ(doc->StartPageImageExport(
                [](int32_t index, void* data) {
                  if (index >= 0) return;
                  auto* e = static_cast<Ended*>(data);
                  std::lock_guard<std::mutex> hold(e->mutex);
                  e->ended = true;
                  e->cv.notify_all();
                },
                &ended, prefix.c_str()),
            1);
  {
    std::unique_lock<std::mutex> hold(ended.mutex);
    ASSERT_TRUE(ended.cv.wait_for(hold, std::chrono::seconds(30), [&] { return ended.ended; }));
  }
  ITovBitmap* colour = page->Render(kZoom, 1);
  EXPECT_EQ(PixelsApartFromMutool(colour, mutool), 0);
  if (colour != nullptr) colour->Release();
  page->Release();
  doc->Release();
}

}  // namespace
