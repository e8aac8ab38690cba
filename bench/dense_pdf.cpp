// SPDX-License-Identifier: AGPL-3.0-or-later
#include "bench/dense_pdf.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/pdf_builder.h"

namespace tovbench {

namespace {

// A small deterministic generator, so that every run draws the same pages.
class Lcg {
 public:
  // The seed fixes the whole sequence: equal seeds give equal draws.
  explicit Lcg(uint32_t seed) : state_(seed) {}
  uint32_t Next() {
    // Unsigned arithmetic wraps modulo 2^32, which serves as the generator's modulus.
    state_ = state_ * 1664525u + 1013904223u;
    // Drops the low eight bits, which repeat with short periods in a generator of this kind; 24
    // bits remain.
    return state_ >> 8;
  }
  // Both ends are reachable: 0xFFFF / 65535.0 is exactly 1, still a valid PDF colour component.
  double Unit() { return (Next() & 0xFFFF) / 65535.0; }
  double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }

 private:
  uint32_t state_;
};

// Fixed notation with two decimals, since PDF numbers have no exponent form; 9 * 1.25 becomes
// "11.25".
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// Returns data as a zlib stream, the format /FlateDecode expects; throws when zlib reports an
// error.
std::string Deflate(const std::string& data) {
  // In: the worst-case room for the output. compress2 overwrites it with the length really used,
  // hence the resize below.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(&out[0]), &size,
                reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    throw std::runtime_error("deflate failed");
  out.resize(size);
  return out;
}

// The words go unescaped into PDF string literals, so they must stay free of parentheses and
// backslashes. Adding or removing one changes the text of the pages.
const char* const kWords[] = {
    "ink",     "stroke", "margin", "chapter", "reader", "pen",    "tablet",  "paper",
    "note",    "select", "quad",   "glyph",   "page",   "render", "display", "list",
    "engine",  "bitmap", "point",  "vector",  "curve",  "shade",  "colour",  "annotation",
    "outline", "font",   "kerning", "line",   "column", "figure", "table",   "index"};

// The ' operator moves down one leading before it shows a line, so the first baseline lies below
// top: with top 720 and size 9 the leading is 11.25 and the baseline 708.75.
std::string TextColumn(Lcg& rng, double x, double top, int lines, const char* font, double size) {
  std::string out = "BT /" + std::string(font) + " " + Num(size) + " Tf " + Num(size * 1.25) +
                    " TL " + Num(x) + " " + Num(top) + " Td\n";
  for (int i = 0; i < lines; ++i) {
    std::string line;
    // Whole words are added until the line has at least 52 characters, so lengths vary a little.
    while (line.size() < 52) {
      line += kWords[rng.Next() % (sizeof kWords / sizeof kWords[0])];
      line += ' ';
    }
    out += "(" + line + ") '\n";
  }
  return out + "ET\n";
}

// Draws into the box with lower left corner (x0, y0). The outer q/Q keeps colours, widths and line
// styles from reaching what the page draws next. w and h must be at least 80 for the margins used
// below.
std::string Figure(Lcg& rng, double x0, double y0, double w, double h) {
  std::string out = "q\n";
  // A dashed grid.
  out += "0.6 0.6 0.6 RG 0.5 w [3 2] 0 d\n";
  // Eleven lines each way make ten cells; for w = 504 the verticals are 50.4 apart.
  for (int i = 0; i <= 10; ++i) {
    out += Num(x0 + w * i / 10) + " " + Num(y0) + " m " + Num(x0 + w * i / 10) + " " + Num(y0 + h) +
           " l S\n";
    out += Num(x0) + " " + Num(y0 + h * i / 10) + " m " + Num(x0 + w) + " " + Num(y0 + h * i / 10) +
           " l S\n";
  }
  // Back to solid lines, or the curves below would be dashed too.
  out += "[] 0 d\n";
  // A shading behind the curves, clipped to a rounded-off band.
  out += "q " + Num(x0) + " " + Num(y0) + " " + Num(w) + " " + Num(h / 3) + " re W n /Sh1 sh Q\n";
  // Half-transparent polygons.
  out += "q /GS1 gs\n";
  for (int i = 0; i < 40; ++i) {
    out += Num(rng.Unit()) + " " + Num(rng.Unit()) + " " + Num(rng.Unit()) + " rg ";
    // Centres keep 40 from the edges, as far as a vertex may stray, so the polygons stay inside
    // the box.
    const double cx = rng.Range(x0 + 40, x0 + w - 40), cy = rng.Range(y0 + 40, y0 + h - 40);
    out += Num(cx + rng.Range(-40, 40)) + " " + Num(cy + rng.Range(-40, 40)) + " m ";
    for (int k = 0; k < 5; ++k)
      out += Num(cx + rng.Range(-40, 40)) + " " + Num(cy + rng.Range(-40, 40)) + " l ";
    out += "h f\n";
  }
  // Ends the half transparency; the curves are stroked opaque.
  out += "Q\n";
  // Stroked curves, each in a small neighbourhood, like the series of a plot
  // or handwriting.
  for (int i = 0; i < 120; ++i) {
    out += Num(rng.Unit()) + " " + Num(rng.Unit()) + " " + Num(rng.Unit()) + " RG " +
           Num(rng.Range(0.3, 2.0)) + " w 1 J 1 j ";
    double x = rng.Range(x0 + 30, x0 + w - 30), y = rng.Range(y0 + 30, y0 + h - 30);
    out += Num(x) + " " + Num(y) + " m ";
    // Each segment starts where the last one ended, so four form one connected path. Steps of up
    // to 30 can add up to carry a curve out of the box, which does not clip it.
    for (int k = 0; k < 4; ++k) {
      const double nx = x + rng.Range(-30, 30), ny = y + rng.Range(-30, 30);
      out += Num(x + rng.Range(-20, 20)) + " " + Num(y + rng.Range(-20, 20)) + " " +
             Num(nx + rng.Range(-20, 20)) + " " + Num(ny + rng.Range(-20, 20)) + " " + Num(nx) +
             " " + Num(ny) + " c ";
      x = nx;
      y = ny;
    }
    out += "S\n";
  }
  return out + "Q\n";
}

}  // namespace

// Fonts, graphics state, shading and picture are added once and shared by all pages; each page
// adds its own content stream and page object.
std::string MakeDensePdf(int pages) {
  tovtest::PdfBuilder b;
  // Numbers are reserved first because pages name the tree as /Parent, while the tree's /Kids are
  // known only after the last page.
  const int catalog = b.Reserve();
  const int tree = b.Reserve();
  const int f1 = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  const int f2 = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
  const int f3 = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");
  const int gs = b.Add("<< /Type /ExtGState /ca 0.5 /CA 0.5 >>");
  const int shading = b.Add(
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 612 0] /Extend [true true] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [0.1 0.3 0.9] /C1 [0.95 0.85 0.2] /N 1 >> >>");
  // A 256 x 256 picture: colour bands with noise, so that it does not
  // compress to nothing.
  std::string pixels;
  pixels.reserve(256 * 256 * 3);
  // A generator of its own, so the picture and the page content do not affect each other's draws.
  Lcg noise(7);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      // The mask wraps bright values round: 250 + 15 = 265 is stored as 9.
      pixels += static_cast<char>((x + (noise.Next() & 15)) & 0xFF);
      pixels += static_cast<char>((y * 2 + (noise.Next() & 15)) & 0xFF);
      pixels += static_cast<char>(((x ^ y) + (noise.Next() & 15)) & 0xFF);
    }
  const int image = b.AddStream(
      "/Type /XObject /Subtype /Image /Width 256 /Height 256 /ColorSpace /DeviceRGB "
      "/BitsPerComponent 8 /Filter /FlateDecode",
      Deflate(pixels));
  const std::string resources =
      "<< /Font << /F1 " + std::to_string(f1) + " 0 R /F2 " + std::to_string(f2) + " 0 R /F3 " +
      std::to_string(f3) + " 0 R >> /ExtGState << /GS1 " + std::to_string(gs) +
      " 0 R >> /Shading << /Sh1 " + std::to_string(shading) + " 0 R >> /XObject << /Im1 " +
      std::to_string(image) + " 0 R >> >>";

  std::string kids;
  // One sequence runs through all pages, so they differ from each other, yet the first pages are
  // the same whatever the page count.
  Lcg rng(2024);
  for (int p = 0; p < pages; ++p) {
    std::string content = "BT /F1 18 Tf 54 748 Td (Chapter " + std::to_string(p + 1) +
                          ": rendering a page) Tj ET\n";
    content += TextColumn(rng, 54, 720, 30, "F2", 9);
    content += TextColumn(rng, 318, 720, 30, "F2", 9);
    // Covers y from 300 to 600, over the lower lines of both columns, whose last baseline is at
    // 382.5.
    content += Figure(rng, 54, 300, 504, 300);
    // An image fills the unit square; the matrix scales it to 160 x 120 points at (54, 160).
    content += "q 160 0 0 120 54 160 cm /Im1 Do Q\n";
    content += TextColumn(rng, 230, 270, 18, "F3", 7);
    content += TextColumn(rng, 54, 140, 10, "F1", 8);
    const int contents = b.AddStream("/Filter /FlateDecode", Deflate(content));
    const int page = b.Add("<< /Type /Page /Parent " + std::to_string(tree) +
                           " 0 R /MediaBox [0 0 612 792] /Resources " + resources + " /Contents " +
                           std::to_string(contents) + " 0 R >>");
    kids += std::to_string(page) + " 0 R ";
  }
  // Fills the reserved objects, now that every page has its number.
  b.Set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
  return b.Build(catalog);
}

}  // namespace tovbench
