// SPDX-License-Identifier: AGPL-3.0-or-later
// Rendering in bands on the render threads against one band, and one band
// against MuPDF's own renderer (`mutool draw`), over a table of pages (text,
// vector paths, pictures, transparency, annotations) and zooms, on white:
// every alpha byte 255. (The pool's threads themselves are tested under
// ThreadSanitizer in render_pool_threads_test and page_threads_test; these
// pixel tables are too slow for it.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document/cpdf_document.h"
#include "engine/engine_call.h"
#include "module/tovpdf_module.h"
#include "page/alpha_probe.h"
#include "page/band_drawing.h"
#include "page/cpdf_page.h"
#include "page/render_threads.h"
#include "tests/support/drawing_pages.h"
#include "tests/support/files.h"
#include "tests/support/mutool.h"
#include "tests/support/open_pdf.h"
#include "tests/support/pdf_builder.h"

namespace {

using tovtest::DrawingKind;

// The pixels in which one BGRA image differs from another of the same size.
struct PixelDiff {
  long pixels = 0;
};

int PixelDistance(const uint8_t* a, const uint8_t* b) {
  int d = 0;
  for (int k = 0; k < 4; ++k) d = std::max(d, std::abs(a[k] - b[k]));
  return d;
}

PixelDiff Compare(const uint8_t* ref, const uint8_t* got, int w, int h) {
  PixelDiff diff;
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) diff.pixels += PixelDistance(ref + i * 4, got + i * 4) != 0;
  return diff;
}

// Bytes of a BGRA image that differ from mutool's RGB of the same page.
long BytesDifferentFromMutool(const uint8_t* bgra, int w, int h, const tovtest::RgbImage& rgb) {
  if (rgb.width != w || rgb.height != h) return -1;
  long n = 0;
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
    for (int k = 0; k < 3; ++k) n += bgra[i * 4 + 2 - k] != rgb.rgb[i * 3 + k];
  return n;
}

long AlphaBelow255(const uint8_t* bgra, size_t pixels) {
  long n = 0;
  for (size_t i = 0; i < pixels; ++i) n += bgra[i * 4 + 3] != 255;
  return n;
}

// The page's contents in `bands` bands, as Render draws them (no annotations).
std::vector<uint8_t> DrawInBands(CpdfPage* page, float zoom, bool white, int bands, int* w, int* h) {
  CTovpdfModule* module = CTovpdfModule::Instance();
  fz_context* ctx = module->Context();
  const fz_matrix ctm = fz_scale(zoom, zoom);
  const fz_irect area = fz_round_rect(fz_transform_rect(page->Bounds(), ctm));
  fz_pixmap* pix = nullptr;
  EngineTry(ctx, [&] { pix = fz_new_pixmap_with_bbox(ctx, module->Bgr(), area, nullptr, 1); });
  if (pix == nullptr) return {};
  const bool canLowerAlpha = tov::page::CanLowerAlpha(ctx, page->ContentsList());
  tov::page::DrawContentsInBands(ctx, pix, page->ContentsList(), ctm, white, canLowerAlpha, nullptr, nullptr,
                                 bands);
  *w = fz_pixmap_width(ctx, pix);
  *h = fz_pixmap_height(ctx, pix);
  const uint8_t* samples = fz_pixmap_samples(ctx, pix);
  std::vector<uint8_t> out(samples, samples + static_cast<size_t>(*w) * *h * 4);
  fz_drop_pixmap(ctx, pix);
  return out;
}

struct Case {
  DrawingKind kind;
  float zoom;
};

TEST(BandRender, BandsMatchOneBandAndOneBandMatchesMutool) {
  const std::vector<tovtest::DrawingPage> pages = tovtest::DrawingPages();
  const Case cases[] = {
      {DrawingKind::kText, 1},           {DrawingKind::kText, 3},            {DrawingKind::kVector, 1.5f},
      {DrawingKind::kVector, 3},         {DrawingKind::kImages, 1},
      {DrawingKind::kImages, 2.5f},      {DrawingKind::kTransparency, 1.5f}, {DrawingKind::kTransparency, 2.5f},
      {DrawingKind::kAnnotated, 1},      {DrawingKind::kAnnotated, 2.5f},
  };
  tovtest::TempDir dir;
  ITovModule* module = CTovpdfModule::Instance();
  for (const Case& c : cases) {
    const tovtest::DrawingPage& spec =
        *std::find_if(pages.begin(), pages.end(), [&](const tovtest::DrawingPage& p) { return p.kind == c.kind; });
    SCOPED_TRACE(std::string(spec.name) + " at zoom " + std::to_string(c.zoom));
    const std::string path = dir.File(std::string(spec.name) + ".pdf");
    tovtest::WriteFile(path, spec.pdf);
    ITovDocument* doc = tovtest::OpenPdfFile(module, path);
    ASSERT_NE(doc, nullptr);
    auto* page = static_cast<CpdfPage*>(doc->LoadPage(0));
    ASSERT_NE(page, nullptr);

    int w = 0, h = 0, bw = 0, bh = 0;
    const std::vector<uint8_t> one = DrawInBands(page, c.zoom, true, 1, &w, &h);
    // Seven bands: more than there are render threads on a small machine,
    // and heights that do not divide evenly.
    const std::vector<uint8_t> seven = DrawInBands(page, c.zoom, true, 7, &bw, &bh);
    ASSERT_FALSE(one.empty());
    ASSERT_EQ(bw, w);
    ASSERT_EQ(bh, h);
    ITovBitmap* bitmap = page->Render(c.zoom, 1);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->GetWidth(), w);
    ASSERT_EQ(bitmap->GetHeight(), h);
    const uint8_t* rendered = bitmap->GetPixels();

    // White is opaque: every alpha byte 255, also over transparency groups.
    const size_t pixels = static_cast<size_t>(w) * h;
    EXPECT_EQ(AlphaBelow255(one.data(), pixels), 0);
    EXPECT_EQ(AlphaBelow255(seven.data(), pixels), 0);
    EXPECT_EQ(AlphaBelow255(rendered, pixels), 0);

    // One band is exactly what mutool draws (which draws the annotations
    // too: Render's pixels, on the annotated page).
    const tovtest::RgbImage mutool = tovtest::RenderWithMutool(path, 0, c.zoom);
    ASSERT_TRUE(mutool.ok());
    if (c.kind == DrawingKind::kAnnotated)
      EXPECT_EQ(BytesDifferentFromMutool(rendered, w, h, mutool), 0);
    else
      EXPECT_EQ(BytesDifferentFromMutool(one.data(), w, h, mutool), 0);

    // Bands against one band, and Render (bands on however many threads this
    // machine has, annotations over them) against one band.
    const PixelDiff banded = Compare(one.data(), seven.data(), w, h);
    const PixelDiff render =
        c.kind == DrawingKind::kAnnotated ? PixelDiff() : Compare(one.data(), rendered, w, h);
    // Byte for byte: bands meet only where nothing draws differently for
    // it (page/band_plan.h).
    for (const PixelDiff& d : {banded, render}) EXPECT_EQ(d.pixels, 0);
    bitmap->Release();
    page->Release();
    doc->Release();
  }
}

// Which contents take the opaque way on white (drawn without alpha and
// widened): those that could leave alpha below 255 over an alpha channel.
TEST(BandRender, OnlyCompositedContentsAreDrawnWithoutAlpha) {
  tovtest::TempDir dir;
  fz_context* ctx = CTovpdfModule::Instance()->Context();
  for (const tovtest::DrawingPage& spec : tovtest::DrawingPages()) {
    SCOPED_TRACE(spec.name);
    ITovDocument* doc = tovtest::OpenPdfBytes(CTovpdfModule::Instance(), dir, "p.pdf", spec.pdf);
    ASSERT_NE(doc, nullptr);
    auto* page = static_cast<CpdfPage*>(doc->LoadPage(0));
    ASSERT_NE(page, nullptr);
    // The engine puts the contents of a page whose annotations blend (the
    // highlight multiplies) into a page group.
    EXPECT_EQ(tov::page::CanLowerAlpha(ctx, page->ContentsList()),
              spec.kind == DrawingKind::kTransparency || spec.kind == DrawingKind::kAnnotated);
    page->Release();
    doc->Release();
  }
  // A picture with a soft mask, one drawn half-transparent, a shading drawn
  // half-transparent.
  const struct {
    const char* content;
    bool lowers;
  } cases[] = {{"q 100 0 0 100 50 50 cm /Masked Do Q", true},
               {"q /Half gs 100 0 0 100 50 50 cm /Plain Do Q", true},
               {"q /Half gs 0 0 300 300 re W n /Sh sh Q", true},
               {"q 100 0 0 100 50 50 cm /Plain Do Q 0 0 300 300 re W n /Sh sh", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    tovtest::PdfBuilder b;
    const int catalog = b.Reserve(), tree = b.Reserve();
    const std::string pixels(4 * 4 * 3, '\x80');
    const int mask = b.AddStream("/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceGray "
                                 "/BitsPerComponent 8", std::string(16, '\x40'));
    const int masked = b.AddStream("/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceRGB "
                                   "/BitsPerComponent 8 /SMask " + std::to_string(mask) + " 0 R", pixels);
    const int plain = b.AddStream("/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceRGB "
                                  "/BitsPerComponent 8", pixels);
    const int contents = b.AddStream("", c.content);
    const int page = b.Add(
        "<< /Type /Page /Parent " + std::to_string(tree) + " 0 R /MediaBox [0 0 300 300] /Resources << "
        "/XObject << /Masked " + std::to_string(masked) + " 0 R /Plain " + std::to_string(plain) + " 0 R >> "
        "/ExtGState << /Half << /ca 0.5 /CA 0.5 >> >> /Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceRGB "
        "/Coords [0 0 300 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >> "
        ">> /Contents " + std::to_string(contents) + " 0 R >>");
    b.Set(tree, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
    ITovDocument* doc = tovtest::OpenPdfBytes(CTovpdfModule::Instance(), dir, "c.pdf", b.Build(catalog));
    ASSERT_NE(doc, nullptr);
    auto* p = static_cast<CpdfPage*>(doc->LoadPage(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(tov::page::CanLowerAlpha(ctx, p->ContentsList()), c.lowers);
    // Either way, Render on white is opaque and matches mutool.
    ITovBitmap* bitmap = p->Render(2, 1);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(AlphaBelow255(bitmap->GetPixels(), static_cast<size_t>(bitmap->GetWidth()) * bitmap->GetHeight()), 0);
    const tovtest::RgbImage mutool = tovtest::RenderWithMutool(dir.File("c.pdf"), 0, 2);
    EXPECT_EQ(BytesDifferentFromMutool(bitmap->GetPixels(), bitmap->GetWidth(), bitmap->GetHeight(), mutool), 0);
    bitmap->Release();
    p->Release();
    doc->Release();
  }
}

TEST(BandRender, TransparentBackgroundInBands) {
  const std::vector<tovtest::DrawingPage> pages = tovtest::DrawingPages();
  tovtest::TempDir dir;
  for (const tovtest::DrawingPage& spec : pages) {
    if (spec.kind != DrawingKind::kText && spec.kind != DrawingKind::kVector) continue;
    SCOPED_TRACE(spec.name);
    ITovDocument* doc = tovtest::OpenPdfBytes(CTovpdfModule::Instance(), dir, "t.pdf", spec.pdf);
    ASSERT_NE(doc, nullptr);
    auto* page = static_cast<CpdfPage*>(doc->LoadPage(0));
    ASSERT_NE(page, nullptr);
    int w = 0, h = 0;
    const std::vector<uint8_t> one = DrawInBands(page, 2.5f, false, 1, &w, &h);
    ITovBitmap* bitmap = page->Render(2.5f, 0);
    ASSERT_NE(bitmap, nullptr);
    const uint8_t* rendered = bitmap->GetPixels();
    // Untouched: four zero bytes (the top-left corner is blank on both pages).
    EXPECT_EQ(PixelDistance(rendered, std::vector<uint8_t>(4, 0).data()), 0);
    EXPECT_EQ(Compare(one.data(), rendered, w, h).pixels, 0);
    bitmap->Release();
    page->Release();
    doc->Release();
  }
}

}  // namespace
