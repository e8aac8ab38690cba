// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tests/support/jbig2_writer.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "tests/support/jbig2_segments.h"
#include "tests/support/pdf_builder.h"

namespace tovtest {

// Codes three JBIG2 pictures, draws the bitmap each should decode to, and wraps them in a two-page
// PDF. MakeJbig2Fixture first builds the symbol dictionary, because the glyph numbers SetText
// writes are positions in its export order. SetText lays out one glyph list and uses it both for
// the coded region and for the expected bitmap, so the two agree. GenericStream codes a computed
// bitmap, whole or cut into stripes. Only then are page sizes, image objects and content streams
// put together through PdfBuilder.
const Jbig2Variant kJbig2Variants[5] = {
    {"natural", {false, false, 1, 1, 0, 0, 0}},
    {"odd", {false, true, 1, 1, 0, 0, 0}},
    {"stretched", {true, false, 2, 1, 0, 0, 0}},
    {"stretched_odd", {true, true, 2, 1, 0, 0, 0}},
    {"scanned_page", {true, false, 1, 60, 0, 0, 0}},
};

namespace {

// The letter shapes of the text pictures, '#' for black: capitals and the
// digit seven rows high, lower case five, the full stop two.
const std::map<char, std::vector<const char*>>& Shapes() {
  // The map iterates in character order ('.', '2', 'A' and so on), which fixes the order in which
  // the shapes reach the dictionary. A space has no entry; SetText treats it as a mere advance.
  static const std::map<char, std::vector<const char*>> shapes = {
      {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
      {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
      {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
      {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."}},
      {'I', {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}},
      {'J', {"..###", "...#.", "...#.", "...#.", "#..#.", "#..#.", ".##.."}},
      {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
      {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
      {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
      {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
      {'a', {".##.", "...#", ".###", "#..#", ".###"}},
      {'e', {".##.", "#..#", "####", "#...", ".##."}},
      {'o', {".##.", "#..#", "#..#", "#..#", ".##."}},
      {'s', {".###", "#...", ".##.", "...#", "###."}},
      {'.', {"##", "##"}},
  };
  return shapes;
}

// The width comes from the first row, so the rows of a shape must be equally long. At scale 2 the
// 3 x 7 'I' becomes 6 x 14, and pixels 2 and 3 of a row both read column 1.
MonoBitmap ShapeBitmap(const std::vector<const char*>& rows, int scale) {
  const int w = static_cast<int>(std::string(rows[0]).size());
  const int h = static_cast<int>(rows.size());
  MonoBitmap b(w * scale, h * scale);
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) b.Set(x, y, rows[y / scale][x / scale] == '#');
  return b;
}

// The lines of each text picture.
const std::vector<std::string> kTextLines = {"JBIG2 TEXT.", "A BIG sea.", "GATE BASE 22"};
const std::vector<std::string> kMoreTextLines = {"EXIT 2 sea oases.", "BIG JET."};

std::vector<std::string> Repeated(const std::vector<std::string>& lines, int times) {
  std::vector<std::string> out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), lines.begin(), lines.end());
  return out;
}

// The shared dictionary: every shape, exported in the dictionary's order.
struct Dictionary {
  std::string data;                 // the symbol dictionary segment's data
  std::vector<MonoBitmap> symbols;  // in export order
  std::map<char, uint32_t> ids;     // a character's symbol number
};

// Shapes go in by character but are exported by height, so order[i] leads from a symbol number
// back to its shape and character. '2' comes second in the map, yet its symbol follows the two-row
// full stop and the five-row letters.
Dictionary MakeDictionary(int scale) {
  std::vector<MonoBitmap> shapes;
  std::vector<char> chars;
  for (const auto& entry : Shapes()) {
    chars.push_back(entry.first);
    shapes.push_back(ShapeBitmap(entry.second, scale));
  }
  Dictionary d;
  std::vector<int> order;
  d.data = Jbig2SymbolDictionary(shapes, &order);
  for (size_t i = 0; i < order.size(); ++i) {
    d.symbols.push_back(shapes[order[i]]);
    d.ids[chars[order[i]]] = static_cast<uint32_t>(i);
  }
  return d;
}

// Makes a height odd or even as asked, by adding a row.
int WithParity(int height, bool odd) { return (height % 2 == 1) == odd ? height : height + 1; }

// A text picture: its lines set in the dictionary's shapes, each line's
// glyphs on one bottom row; its stream and the bitmap it decodes to.
void SetText(const Dictionary& d, const std::vector<std::string>& lines, int scale, bool odd, Jbig2Picture* pic) {
  // At scale 1 the first line's bottom row is 3 + 7 - 1 = 9 and the second's is 19, which leaves
  // three blank rows between lines of capitals.
  const int margin = 3 * scale, gap = scale, space = 3 * scale, capHeight = 7 * scale, pitch = 10 * scale;
  std::vector<std::vector<Jbig2Glyph>> strips;
  int width = 0;
  for (size_t l = 0; l < lines.size(); ++l) {
    const int bottom = margin + capHeight - 1 + static_cast<int>(l) * pitch;
    std::vector<Jbig2Glyph> strip;
    int x = margin;
    for (char c : lines[l]) {
      if (c == ' ') {
        x += space;
        continue;
      }
      // at() throws for a character without a shape, so new text needs its letters in Shapes()
      // first.
      const uint32_t id = d.ids.at(c);
      strip.push_back({id, x, bottom});
      x += d.symbols[id].width + gap;
    }
    // The gap after the last glyph is taken off before the margin is added. At scale 1 "GATE BASE
    // 22" ends with x = 69, which gives 69 - 1 + 3 = 71 pixels.
    width = std::max(width, x - gap + margin);
    strips.push_back(strip);
  }
  // Three lines at scale 1 need 6 + 20 + 7 = 33 rows: kept for odd, 34 for even. The added row
  // falls below the last line, so no glyph moves.
  const int height = WithParity(2 * margin + (static_cast<int>(lines.size()) - 1) * pitch + capHeight, odd);
  pic->bitmap = MonoBitmap(width, height);
  for (const auto& strip : strips)
    for (const Jbig2Glyph& g : strip) {
      const MonoBitmap& s = d.symbols[g.id];
      // Or takes the top row, while the glyph stores its bottom one: a capital of seven rows with
      // bottom 9 starts at row 3.
      pic->bitmap.Or(s, g.x, g.bottom - s.height + 1);
    }
  // The dictionary is segment 0 on page 0, so the page's own segments start at 1 and the text
  // region refers back to {0}.
  pic->globals = Jbig2Segment(0, kJbig2SymbolDictionary, {}, 0, d.data);
  pic->stream = Jbig2Segment(1, kJbig2PageInformation, {}, 1, Jbig2PageInformation(width, height)) +
                Jbig2Segment(2, kJbig2ImmediateTextRegion, {0}, 1,
                             Jbig2TextRegion(width, height, 0, 0, d.symbols, strips));
}

// The generic picture: a frame, a disc, two diagonals, a checkerboard and
// a patch of noise (so that the code has runs of 0xFF bytes and carries);
// a plain checkerboard when too small for them.
MonoBitmap GenericBitmap(int w, int h) {
  MonoBitmap b(w, h);
  if (w < 16 || h < 16) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.Set(x, y, (x + y) % 2 == 0);
    return b;
  }
  // A fixed seed and wrapping unsigned arithmetic give the same noise on each run. The seed
  // advances for each pixel, in the noise patch or not, so a pixel's value depends on its place in
  // the scan.
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool frame = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      // For 150 x 100 the disc is centred at (50, 50) with radius 25.
      const int dx = x - w / 3, dy = y - h / 2, r = std::min(w, h) / 4;
      const bool disc = dx * dx + dy * dy <= r * r;
      // Integer division picks one row per column: at 150 x 100, columns 3 and 4 both land on row
      // 2. A picture taller than wide skips rows, which leaves the line broken.
      const bool diagonal = x * h / w == y || (w - 1 - x) * h / w == y;
      const bool checker = x > w / 2 && x < w - 4 && y > 3 && y < h / 2 && ((x / 2 + y / 2) % 2 == 0);
      seed = seed * 1103515245u + 12345u;
      const bool noise = x > w / 2 && x < w - 4 && y > h / 2 && y < h - 4 && ((seed >> 16) & 3) == 0;
      b.Set(x, y, frame || disc || diagonal || checker || noise);
    }
  }
  return b;
}

// A generic picture's page segments: the page information (with the
// page's height or, striped, without), then its bitmap as one region, or
// (striped) one region per stripe, each followed by the end of its stripe.
std::string GenericStream(const MonoBitmap& bitmap, int stripe, bool heightUnknown) {
  std::string out = Jbig2Segment(0, kJbig2PageInformation, {}, 1,
                                 Jbig2PageInformation(bitmap.width, heightUnknown ? -1 : bitmap.height, stripe));
  if (stripe == 0) return out + Jbig2Segment(1, kJbig2ImmediateGenericRegion, {}, 1, Jbig2GenericRegion(bitmap, 0, 0));
  // With 100 rows and stripes of 32, the regions start at rows 0, 32, 64 and 96; the last holds 4
  // rows. Their end segments name rows 31, 63, 95 and 99, so the last one tells the height when
  // the page information does not. Segment numbers run on from 1, two per stripe.
  uint32_t number = 1;
  for (int top = 0; top < bitmap.height; top += stripe) {
    const int rows = std::min(stripe, bitmap.height - top);
    MonoBitmap part(bitmap.width, rows);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < bitmap.width; ++x) part.Set(x, y, bitmap.Get(x, top + y));
    out += Jbig2Segment(number++, kJbig2ImmediateGenericRegion, {}, 1, Jbig2GenericRegion(part, 0, top));
    out += Jbig2Segment(number++, kJbig2EndOfStripe, {}, 1, Jbig2EndOfStripe(top + rows - 1));
  }
  return out;
}

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// A content stream that draws an image resource over a rectangle given
// from the page's top-left corner.
std::string DrawImage(const Jbig2Picture& p, double pageHeight) {
  // PDF measures from the bottom of the page, so y is turned over: a picture at y 36, 342 high on
  // a 792-point page, gets 792 - 36 - 342 = 414. The q and Q keep its matrix from acting on the
  // next picture in the same content stream.
  return "q " + Num(p.width) + " 0 0 " + Num(p.height) + " " + Num(p.x) + " " + Num(pageHeight - p.y - p.height) +
         " cm /" + p.resource + " Do Q\n";
}

}  // namespace

Jbig2Fixture MakeJbig2Fixture(const Jbig2PdfOptions& o) {
  // An unknown height is accepted only with stripes, whose end segments then supply it. The 4096
  // limit also keeps products such as x * h in GenericBitmap well inside an int.
  if (o.glyphScale < 1 || o.glyphScale > 16 || o.textRepeat < 1 || o.textRepeat > 200 || o.genericWidth < 0 || o.genericHeight < 0 ||
      o.genericWidth > 4096 || o.genericHeight > 4096 || o.genericStripe < 0 || o.genericStripe > 4096 ||
      (o.genericHeightUnknown && o.genericStripe == 0))
    throw std::invalid_argument("MakeJbig2Fixture: options out of range");
  Jbig2Fixture f;
  const Dictionary d = MakeDictionary(o.glyphScale);

  Jbig2Picture text, more, generic;
  text.name = "text";
  text.resource = "ImText";
  SetText(d, Repeated(kTextLines, o.textRepeat), o.glyphScale, o.oddHeight, &text);
  more.name = "more text";
  more.resource = "ImMoreText";
  SetText(d, Repeated(kMoreTextLines, o.textRepeat), o.glyphScale, o.oddHeight, &more);
  generic.name = "generic";
  generic.resource = "ImGeneric";
  generic.page = 1;
  const int gw = o.genericWidth ? o.genericWidth : 150;
  const int gh = o.genericHeight ? o.genericHeight : (o.oddHeight ? 101 : 100);
  generic.bitmap = GenericBitmap(gw, gh);
  generic.stream = GenericStream(generic.bitmap, o.genericStripe, o.genericHeightUnknown);

  if (o.stretch) {
    f.pageWidths = {612, 612};
    f.pageHeights = {792, 792};
    // The two text pictures cover 36 to 378 and 396 to 756 points from the top, so they do not
    // overlap and a 36-point margin remains.
    text.x = 36, text.y = 36, text.width = 540, text.height = 342;
    more.x = 36, more.y = 396, more.width = 540, more.height = 360;
    generic.x = 36, generic.y = 36, generic.width = 540, generic.height = 720;
  } else {
    // One point per pixel; between the two text pictures a gap that keeps
    // the page's height of the asked parity.
    const int gap = o.oddHeight ? 3 : 4;
    text.width = text.bitmap.width, text.height = text.bitmap.height;
    // Odd + 3 + odd stays odd and even + 4 + even stays even: at scale 1 without repeats, 33 + 3 +
    // 23 = 59 and 34 + 4 + 24 = 62.
    more.y = text.height + gap, more.width = more.bitmap.width, more.height = more.bitmap.height;
    generic.width = gw, generic.height = gh;
    f.pageWidths = {std::max(text.width, more.width), generic.width};
    f.pageHeights = {more.y + more.height, generic.height};
  }
  f.pictures = {text, more, generic};

  PdfBuilder b;
  // The catalog and page tree numbers are reserved now, since pages name their parent before the
  // tree's list of kids is known.
  const int catalog = b.Reserve();
  const int pages = b.Reserve();
  // Both text pictures were set from the same dictionary, so their globals are equal and one
  // stream serves both.
  const int globals = b.AddStream("", text.globals);
  std::vector<std::string> resources(2), contents(2);
  for (const Jbig2Picture& p : f.pictures) {
    // The image dictionary carries the bitmap's real height even when the page information segment
    // leaves it unknown.
    std::string dict = "/Type /XObject /Subtype /Image /Width " + std::to_string(p.bitmap.width) + " /Height " +
                       std::to_string(p.bitmap.height) +
                       " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode";
    if (!p.globals.empty()) dict += " /DecodeParms << /JBIG2Globals " + std::to_string(globals) + " 0 R >>";
    const int image = b.AddStream(dict, p.stream);
    resources[p.page] += "/" + p.resource + " " + std::to_string(image) + " 0 R ";
    contents[p.page] += DrawImage(p, f.pageHeights[p.page]);
  }
  std::string kids;
  for (int i = 0; i < 2; ++i) {
    const int content = b.AddStream("", contents[i]);
    const int page = b.Add("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /MediaBox [0 0 " +
                           Num(f.pageWidths[i]) + " " + Num(f.pageHeights[i]) + "] /Resources << /XObject << " +
                           resources[i] + ">> >> /Contents " + std::to_string(content) + " 0 R >>");
    kids += std::to_string(page) + " 0 R ";
  }
  b.Set(pages, "<< /Type /Pages /Kids [" + kids + "] /Count 2 >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
  f.pdf = b.Build(catalog);
  return f;
}

std::string Jbig2PagesPdf(const Jbig2PdfOptions& options) { return MakeJbig2Fixture(options).pdf; }

}  // namespace tovtest
