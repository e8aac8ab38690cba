// SPDX-License-Identifier: AGPL-3.0-or-later
// The pages and helpers of the band tests: every drawing page and picture
// page (and the JBIG2 fixture's pages), drawn in a given number of bands as
// Render draws a page's contents, and compared row by row.
#ifndef TOVPDF_TESTS_SUPPORT_BAND_PAGES_H
#define TOVPDF_TESTS_SUPPORT_BAND_PAGES_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/engine_call.h"
#include "module/tovpdf_module.h"
#include "page/alpha_probe.h"
#include "page/band_drawing.h"
#include "page/cpdf_page.h"
#include "tests/support/drawing_pages.h"
#include "tests/support/files.h"
#include "tests/support/open_pdf.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/jbig2_writer.h"
#include "tests/support/picture_pages.h"

namespace bandtest {




#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct Page {
  std::string name;
  std::string pdf;
  bool coversPage = false;  // one picture over the whole page
  bool annotated = false;
  bool pictures = false;
  int index = 0;  // the page of the document
};

// A page of text in a Type3 font (glyphs drawn by their own content
// streams: a slanted triangle and a small picture), small and large.
inline std::string Type3Page() {
  tovtest::PdfBuilder b;
  const int catalog = b.Reserve(), tree = b.Reserve();
  const int glyphA = b.AddStream("", "1000 0 0 0 1000 1000 d1 0 0 m 1000 0 l 500 1000 l h f");
  const int glyphB = b.AddStream("", "1000 0 d0 1 0 0 rg 100 100 800 800 re f 0 0 1 rg 200 100 m 800 900 l 300 900 l h f");
  const int font = b.Add(
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << /a " + std::to_string(glyphA) + " 0 R /b " + std::to_string(glyphB) + " 0 R >> "
      "/Encoding << /Type /Encoding /Differences [97 /a /b] >> /FirstChar 97 /LastChar 98 /Widths [1000 1000] >>");
  const int contents = b.AddStream("", "BT /T3 12 Tf 50 700 Td (abababab) Tj /T3 40 Tf 0 -100 Td (abab) Tj "
                                       "/T3 300 Tf 0 -450 Td (ab) Tj ET");
  const int page = b.Add("<< /Type /Page /Parent " + std::to_string(tree) +
                         " 0 R /MediaBox [0 0 601 777] /Resources << /Font << /T3 " + std::to_string(font) +
                         " 0 R >> >> /Contents " + std::to_string(contents) + " 0 R >>");
  b.Set(tree, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
  return b.Build(catalog);
}

inline std::vector<Page> Pages() {
  std::vector<Page> pages;
  for (const tovtest::DrawingPage& d : tovtest::DrawingPages())
    pages.push_back({d.name, d.pdf, false, d.kind == tovtest::DrawingKind::kAnnotated,
                     d.kind == tovtest::DrawingKind::kImages});
  for (const tovtest::PicturePage& p : tovtest::PicturePages())
    pages.push_back({p.name, p.pdf, p.coversPage, false, true});
  pages.push_back({"type3", Type3Page()});
  // JBIG2: two pictures sharing globals (page 0), a generic region (page 1).
  for (const tovtest::Jbig2Variant& v : tovtest::kJbig2Variants) {
    const std::string pdf = tovtest::Jbig2PagesPdf(v.options);
    pages.push_back({std::string("jbig2-globals-") + v.name, pdf, false, false, true, 0});
    pages.push_back({std::string("jbig2-generic-") + v.name, pdf, false, false, true, 1});
  }
  return pages;
}

struct Drawn {
  int w = 0, h = 0;
  std::vector<uint8_t> bytes;
};

// The page's contents drawn in `bands` bands, as Render draws them.
inline Drawn DrawInBands(CpdfPage* page, float zoom, bool white, int bands) {
  CTovpdfModule* module = CTovpdfModule::Instance();
  fz_context* ctx = module->Context();
  const fz_matrix ctm = fz_scale(zoom, zoom);
  const fz_irect area = fz_round_rect(fz_transform_rect(page->Bounds(), ctm));
  fz_pixmap* pix = nullptr;
  EngineTry(ctx, [&] { pix = fz_new_pixmap_with_bbox(ctx, module->Bgr(), area, nullptr, 1); });
  Drawn d;
  if (pix == nullptr) return d;
  const bool canLowerAlpha = tov::page::CanLowerAlpha(ctx, page->ContentsList());
  tov::page::DrawContentsInBands(ctx, pix, page->ContentsList(), ctm, white, canLowerAlpha, nullptr, nullptr, bands);
  d.w = pix->w;
  d.h = pix->h;
  d.bytes.assign(pix->samples, pix->samples + static_cast<size_t>(pix->w) * pix->h * 4);
  fz_drop_pixmap(ctx, pix);
  return d;
}

// The first row where two drawings differ, or -1.
inline int FirstDifferentRow(const Drawn& a, const Drawn& b) {
  if (a.w != b.w || a.h != b.h) return 0;
  const size_t row = static_cast<size_t>(a.w) * 4;
  for (int y = 0; y < a.h; ++y)
    if (std::memcmp(a.bytes.data() + y * row, b.bytes.data() + y * row, row) != 0) return y;
  return -1;
}

struct Opened {
  ITovDocument* doc = nullptr;
  CpdfPage* page = nullptr;
  ~Opened() {
    if (page != nullptr) page->Release();
    if (doc != nullptr) doc->Release();
  }
};

inline void Open(tovtest::TempDir& dir, const Page& spec, Opened* o) {
  o->doc = tovtest::OpenPdfBytes(CTovpdfModule::Instance(), dir, spec.name + ".pdf", spec.pdf);
  ASSERT_NE(o->doc, nullptr);
  o->page = static_cast<CpdfPage*>(o->doc->LoadPage(spec.index));
  ASSERT_NE(o->page, nullptr);
}

}  // namespace bandtest

#endif
