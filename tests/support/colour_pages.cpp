// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tests/support/colour_pages.h"

#include "tests/support/pdf_builder.h"

namespace tovtest {

// Builds one-page PDFs in memory whose resources are fixed and whose content stream the caller
// chooses, and supplies one such stream made of grey marks. The two functions meet only in the
// resource names: a stream can use just the names that the page's dictionary lists, so renaming
// one there means changing the streams too. Object numbers for the catalog, page tree and page are
// reserved first, because these objects refer to one another, and their bodies are set at the end.
std::string ColourProbePage(const std::string& content) {
  PdfBuilder b;
  const int catalog = b.Reserve();
  const int tree = b.Reserve();
  const int page = b.Reserve();
  const int font = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  std::string grey, rgb, mask;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Odd squares of the checkerboard are 230; the others rise with x from 20 to 160, which
      // still fits a byte. Repeating the value three times makes an RGB picture that shows no
      // colour.
      const char v = static_cast<char>(((x ^ y) & 1) ? 230 : 20 + x * 20);
      grey += v;
      rgb += std::string(3, v);
    }
  // One bit a sample makes a row of eight exactly one byte; alternating 01010101 and 10101010
  // gives a checkerboard.
  for (int y = 0; y < 8; ++y) mask += static_cast<char>(y & 1 ? 0xAA : 0x55);
  const std::string image = "/Type /XObject /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 8 ";
  const int imageGrey = b.AddStream(image + "/ColorSpace /DeviceGray", grey);
  const int imageRgb = b.AddStream(image + "/ColorSpace /DeviceRGB", rgb);
  const int imageMask =
      b.AddStream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 1 /ImageMask true", mask);
  const int shadeGrey = b.Add(
      "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 300 0] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [0.1] /C1 [0.9] /N 1 >> >>");
  const int shadeRgb = b.Add(
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 300 0] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [0.1 0.3 0.9] /C1 [0.95 0.85 0.2] /N 1 >> >>");
  const int multiply = b.Add("<< /Type /ExtGState /ca 0.6 /CA 0.6 /BM /Multiply >>");
  const int luminosity = b.Add("<< /Type /ExtGState /BM /Luminosity >>");
  // Red fills the lower half and white the upper. Only their luminosity counts as mask, so neither
  // colour reaches the page itself.
  const int maskForm = b.AddStream(
      "/Type /XObject /Subtype /Form /BBox [0 0 300 300] /Group << /S /Transparency /CS /DeviceRGB >>",
      "1 0 0 rg 0 0 300 150 re f 1 1 1 rg 0 150 300 150 re f");
  const int softMask = b.Add("<< /Type /ExtGState /SMask << /S /Luminosity /G " + Ref(maskForm) + " >> >>");
  const std::string resources = "<< /Font << /F1 " + Ref(font) + " >> /XObject << /ImG " + Ref(imageGrey) +
                                " /ImC " + Ref(imageRgb) + " /Mask " + Ref(imageMask) + " >> /Shading << /ShG " +
                                Ref(shadeGrey) + " /ShC " + Ref(shadeRgb) + " >> /ExtGState << /Mul " +
                                Ref(multiply) + " /Lum " + Ref(luminosity) + " /SMc " + Ref(softMask) + " >> >>";
  const int contents = b.AddStream("", content);
  b.Set(page, "<< /Type /Page /Parent " + Ref(tree) + " /MediaBox [0 0 300 300] /Resources " + resources +
                  " /Contents " + Ref(contents) + " >>");
  b.Set(tree, "<< /Type /Pages /Kids [" + Ref(page) + "] /Count 1 >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + Ref(tree) + " >>");
  return b.Build(catalog);
}

// Each line is wrapped in q and Q, so that its colour, clip or graphics state does not carry over
// into the next. The last rectangle spans y 250 to 290, inside the white half of the soft mask,
// and is therefore painted in full.
std::string GreyOfEveryKind() {
  return "q 0.5 g 10 10 80 60 re f Q\n"
         "q 0.4 0.4 0.4 RG 1.7 w 10 80 m 120 130 l 200 90 l S Q\n"
         "q 0 0 0 1 k BT /F1 11 Tf 10 150 Td (Black ink, CMYK) Tj ET Q\n"
         "q 0.25 g BT /F1 17 Tf 1 Tr 0.6 w 10 170 Td (Outlined grey) Tj ET Q\n"
         "q 0.7 0.7 0.7 rg BT /F1 9 Tf 10 195 Td (Equal RGB text) Tj ET Q\n"
         "q 93 0 0 71 150 10 cm /ImG Do Q\n"
         "q 0.2 g 37 0 0 29 250 30 cm /Mask Do Q\n"
         "q 150 210 140 30 re W n /ShG sh Q\n"
         "q /Mul gs 0.35 g 100 40 120 120 re f 0.8 G 3 w 90 60 m 230 140 l S Q\n"
         "q /SMc gs 0 g 20 250 260 40 re f Q\n";
}

}  // namespace tovtest
