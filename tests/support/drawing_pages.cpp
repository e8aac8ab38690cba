// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tests/support/drawing_pages.h"

#include "tests/support/pdf_builder.h"

namespace tovtest {

namespace {

// A one-page PDF. addObjects(b, page, &annots) adds the objects that the
// page refers to (its number is `page`) and returns the page's resources
// dictionary; it may set annots to the references of annotations.
template <class AddObjects>
std::string OnePage(const char* size, const std::string& content, AddObjects addObjects) {
  // The page's number has to exist before addObjects runs, because annotations point back to their
  // page; its dictionary can be written only afterwards, from the resources and annots that
  // addObjects hands over.
  PdfBuilder b;
  const int catalog = b.Reserve();
  const int tree = b.Reserve();
  const int page = b.Reserve();
  std::string annots;
  const std::string resources = addObjects(b, page, &annots);
  const int contents = b.AddStream("", content);
  std::string body = "<< /Type /Page /Parent " + Ref(tree) + " /MediaBox [0 0 " + size + "] /Resources " +
                     resources + " /Contents " + Ref(contents);
  // Pages without annotations get no /Annots key at all.
  if (!annots.empty()) body += " /Annots [" + annots + "]";
  b.Set(page, body + " >>");
  b.Set(tree, "<< /Type /Pages /Kids [" + Ref(page) + "] /Count 1 >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + Ref(tree) + " >>");
  return b.Build(catalog);
}

// Returns only the /Font entry, without the enclosing << >>, so that the caller can place it in
// its own resources dictionary.
std::string Fonts(PdfBuilder& b) {
  const int helvetica =
      b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  const int times =
      b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
  return "/Font << /F1 " + Ref(helvetica) + " /F2 " + Ref(times) + " >>";
}

std::string TextContent() {
  std::string s = "BT /F1 64 Tf 40 690 Td (Heading Ag) Tj ET\n";
  const char* words = "The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs.";
  // Sizes cycle through seven steps from 6 to 21 points, while baselines fall by 15.3 each time,
  // from 640 to 43.3 for the last line. The fractional step puts the lines at varying offsets to
  // the pixel rows. The words contain no parentheses or backslashes, which would need escaping in
  // a PDF string.
  for (int i = 0; i < 40; ++i) {
    const double size = 6 + (i % 7) * 2.5;
    s += "BT /F2 " + std::to_string(size) + " Tf 36 " + std::to_string(640 - i * 15.3) + " Td (" + words +
         ") Tj ET\n";
  }
  return s;
}

std::string TextPage() {
  return OnePage("601 777", TextContent(), [](PdfBuilder& b, int, std::string*) { return "<< " + Fonts(b) + " >>"; });
}

// Mixes large and sliver-thin fills, a curve, hairlines, dashes and a thick mitred line. Most of
// it shares one graphics state, so the order matters: without "[] 0 d" the red line would be
// dashed too, and "0 J 0 j" undoes the round caps and joins set for the curve. The shading is
// clipped to a strip from y 200 to 290.
std::string VectorPage() {
  std::string s =
      "0.2 0.4 0.8 rg 100 100 m 500 130 l 300 700 l 90 500 l h f\n"
      "0 0 0 rg 50 650 m 560 600 l 550 610 l h f\n"
      "0 0 0 RG 1.3 w 1 J 1 j 100 100 m 200 400 300 100 500 700 c S\n"
      "0.3 w 50 50 m 550 740 l S\n"
      "0.6 0.6 0.6 RG 0.5 w [3 2] 0 d 54 300 m 558 600 l S 54 300 m 54 600 l S 54 450 m 558 450 l S [] 0 d\n"
      "0.8 0 0 RG 4 w 0 J 0 j 300 760 m 580 520 l 420 40 l S\n"
      "q 54 200 504 90 re W n /Sh1 sh Q\n";
  return OnePage("612 792", s, [](PdfBuilder& b, int, std::string*) {
    const int shading = b.Add(
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 200 612 290] /Extend [true true] "
        "/Function << /FunctionType 2 /Domain [0 1] /C0 [0.1 0.3 0.9] /C1 [0.95 0.85 0.2] /N 1 >> >>");
    return "<< /Shading << /Sh1 " + Ref(shading) + " >> >>";
  });
}

std::string ImagePage() {
  // 64 x 64 samples whose neighbours differ strongly, drawn scaled up over
  // most of the page and scaled down in a corner.
  std::string pixels;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // Red grows with x and green with y, up to 63 * 4 = 252, while blue flips between 0 and 255
      // from one sample to the next.
      pixels += static_cast<char>(x * 4);
      pixels += static_cast<char>(y * 4);
      pixels += static_cast<char>(((x ^ y) & 1) ? 255 : 0);
    }
  const std::string s = "q 500 0 0 600 54 150 cm /Im1 Do Q q 40 0 0 30 20 20 cm /Im1 Do Q\n";
  return OnePage("612 792", s, [&](PdfBuilder& b, int, std::string*) {
    const int image = b.AddStream(
        "/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceRGB /BitsPerComponent 8",
        pixels);
    return "<< /XObject << /Im1 " + Ref(image) + " >> >>";
  });
}

// The form carries its own /Resources for the two blend states, so the page lists only the form
// and the soft mask. The form is drawn twice, the second time at half size, with the masked
// rectangle painted in between.
std::string TransparencyPage() {
  const std::string s =
      "q 0.2 0.5 0.7 rg 20 20 572 40 re f Q q /X1 Do Q "
      "q /SM gs 0.9 0.4 0.1 rg 300 300 250 450 re f Q q 0.5 0 0 0.5 100 400 cm /X1 Do Q\n";
  return OnePage("612 792", s, [](PdfBuilder& b, int, std::string*) {
    const int multiply = b.Add("<< /Type /ExtGState /ca 0.6 /CA 0.6 /BM /Multiply >>");
    const int screen = b.Add("<< /Type /ExtGState /ca 0.3 /BM /Screen >>");
    // Being isolated, the group blends its shapes with each other and not with the bar painted
    // before it: red and blue multiply where they overlap, from 150 to 350 on both axes.
    const int group = b.AddStream(
        "/Type /XObject /Subtype /Form /BBox [0 0 612 792] "
        "/Group << /S /Transparency /I true /K false /CS /DeviceRGB >> "
        "/Resources << /ExtGState << /G1 " + Ref(multiply) + " /G2 " + Ref(screen) + " >> >>",
        "q /G1 gs 1 0 0 rg 50 50 300 300 re f 0 0 1 rg 150 150 300 300 re f Q "
        "q /G2 gs 0 1 0 rg 100 250 m 400 600 l 500 100 l h f Q");
    // The mask is half below y 400 and full above. The rectangle drawn through it runs from y 300
    // to 750, so its lowest 100 points come out at half strength.
    const int maskForm = b.AddStream(
        "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /CS /DeviceGray >>",
        "q 0.5 g 0 0 612 400 re f 1 g 0 400 612 392 re f Q");
    const int softMask = b.Add("<< /Type /ExtGState /SMask << /S /Luminosity /G " + Ref(maskForm) + " >> >>");
    return "<< /XObject << /X1 " + Ref(group) + " >> /ExtGState << /SM " + Ref(softMask) + " >> >>";
  });
}

// Reuses the text page's content at a fractional page size and lays two annotations over it.
// Neither has an /AP appearance stream, so their look has to come from the renderer.
std::string AnnotatedPage() {
  return OnePage("595.3 841.9", TextContent(), [](PdfBuilder& b, int page, std::string* annots) {
    const int ink = b.Add("<< /Type /Annot /Subtype /Ink /P " + Ref(page) +
                          " /Rect [90 280 420 520] /C [0 0 1] /BS << /W 3 >> "
                          "/InkList [[100 300 150 420 220 330 300 500 410 290]] >>");
    // The corners run top left, top right, bottom left, bottom right and match /Rect. The area
    // covers the baselines at 640, 624.7 and 609.4, so the highlight lies over real text.
    const int highlight = b.Add("<< /Type /Annot /Subtype /Highlight /P " + Ref(page) +
                                " /Rect [36 600 400 660] /C [1 1 0] "
                                "/QuadPoints [36 660 400 660 36 600 400 600] >>");
    *annots = Ref(ink) + " " + Ref(highlight);
    return "<< " + Fonts(b) + " >>";
  });
}

}  // namespace

// Builds the PDFs anew on each call and returns them by value. Tests pick pages by kind, so a new
// page needs the kind that fits its content.
std::vector<DrawingPage> DrawingPages() {
  return {
      {DrawingKind::kText, "text", TextPage()},
      {DrawingKind::kVector, "vector", VectorPage()},
      {DrawingKind::kImages, "images", ImagePage()},
      {DrawingKind::kTransparency, "transparency", TransparencyPage()},
      {DrawingKind::kAnnotated, "annotated", AnnotatedPage()},
  };
}

}  // namespace tovtest
