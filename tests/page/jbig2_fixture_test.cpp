// SPDX-License-Identifier: AGPL-3.0-or-later
// The JBIG2 fixture writer against independent decoders: jbig2dec on the
// embedded streams, MuPDF (mutool) and Poppler (pdfimages, pdftoppm) on the
// PDF. Each must give the very bitmap the writer coded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/jbig2_mq_encoder.h"
#include "tests/support/jbig2_segments.h"
#include "tests/support/jbig2_writer.h"
#include "tests/support/mutool.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/poppler.h"

namespace tovtest {
namespace {

// A PBM file (raw P4 or plain P1; 1 is black) read back; an empty bitmap
// when the file is not one.
MonoBitmap ReadPbm(const std::string& path) {
  const std::string bytes = ReadFile(path);
  std::istringstream in(bytes);
  std::string magic;
  int w = 0, h = 0;
  in >> magic >> w >> h;
  if ((magic != "P4" && magic != "P1") || w <= 0 || h <= 0) return MonoBitmap();
  MonoBitmap b(w, h);
  if (magic == "P1") {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int v = 0;
        if (!(in >> v)) return MonoBitmap();
        b.Set(x, y, v);
      }
    return b;
  }
  in.get();  // the one white-space character before the raster
  const size_t start = static_cast<size_t>(in.tellg());
  const size_t stride = static_cast<size_t>(w + 7) / 8;
  if (bytes.size() < start + stride * h) return MonoBitmap();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.Set(x, y, (static_cast<uint8_t>(bytes[start + y * stride + x / 8]) >> (7 - x % 8)) & 1);
  return b;
}

// jbig2dec's decoding of a picture's embedded streams (with its globals
// when it has them).
MonoBitmap DecodeWithJbig2dec(const Jbig2Picture& p) {
  TempDir dir;
  std::string command = "jbig2dec -q -e -t pbm -o " + ShellQuote(dir.File("out.pbm"));
  if (!p.globals.empty()) {
    WriteFile(dir.File("globals.jb2"), p.globals);
    command += " " + ShellQuote(dir.File("globals.jb2"));
  }
  WriteFile(dir.File("page.jb2"), p.stream);
  command += " " + ShellQuote(dir.File("page.jb2"));
  if (RunQuiet(command) != 0) return MonoBitmap();
  return ReadPbm(dir.File("out.pbm"));
}

// MuPDF's decoding of every image of the document, through its script
// host: for each image "page resource width height globals", then its rows
// as '1' (dark) and '0'.
struct MuImage {
  int page = 0;
  int globals = 0;  // the /JBIG2Globals stream's object number, 0 when none
  MonoBitmap bitmap;
};

std::map<std::string, MuImage> ImagesWithMutool(const std::string& pdfPath) {
  static const char kScript[] = R"(
var doc = new PDFDocument(scriptArgs[0]);
for (var i = 0; i < doc.countPages(); ++i) {
  doc.findPage(i).get("Resources").get("XObject").forEach(function (key, obj) {
    var pix = doc.loadImage(obj).toPixmap();
    var w = pix.getWidth(), h = pix.getHeight();
    var parms = obj.get("DecodeParms");
    var globals = parms && parms.isDictionary() ? parms.get("JBIG2Globals") : null;
    var ref = globals && globals.isIndirect() ? globals.asIndirect() : 0;
    print(i + " " + key + " " + w + " " + h + " " + ref);
    for (var y = 0; y < h; ++y) {
      var row = "";
      for (var x = 0; x < w; ++x) row += pix.getSample(x, y, 0) < 128 ? "1" : "0";
      print(row);
    }
  });
}
)";
  std::map<std::string, MuImage> images;
  int status = 0;
  std::istringstream out(MutoolRun(kScript, {pdfPath}, &status));
  if (status != 0) return images;
  MuImage image;
  std::string key;
  int w = 0, h = 0;
  while (out >> image.page >> key >> w >> h >> image.globals) {
    image.bitmap = MonoBitmap(w, h);
    for (int y = 0; y < h; ++y) {
      std::string row;
      out >> row;
      for (int x = 0; x < w && x < static_cast<int>(row.size()); ++x) image.bitmap.Set(x, y, row[x] == '1');
    }
    images[key] = image;
  }
  return images;
}

// Poppler's decoding of every image of the document, in page and drawing
// order (pdfimages writes 1-bit images as PBM).
std::vector<MonoBitmap> ImagesWithPdfimages(const std::string& pdfPath) {
  TempDir dir;
  std::vector<MonoBitmap> images;
  if (RunQuiet("pdfimages " + ShellQuote(pdfPath) + " " + ShellQuote(dir.File("im"))) != 0) return images;
  for (int i = 0;; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "im-%03d.pbm", i);
    if (!FileExists(dir.File(name))) break;
    images.push_back(ReadPbm(dir.File(name)));
  }
  return images;
}

// The pixels of a render in [x, x + w) x [y, y + h) as a bitmap: 1 for
// black, 0 for white; *mixed counts the pixels that are neither.
MonoBitmap Crop(const RgbImage& page, int x0, int y0, int w, int h, int* mixed) {
  MonoBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = page.at(x0 + x, y0 + y);
      const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
      const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
      if (!black && !white) ++*mixed;
      b.Set(x, y, black);
    }
  return b;
}

// Where a picture falls in a render at `zoom`: its rectangle in device
// pixels, rounded.
struct DeviceRect {
  int x0, y0, x1, y1;
};
DeviceRect PictureInDevice(const Jbig2Picture& p, double zoom) {
  auto lo = [&](double v) { return static_cast<int>(v * zoom + 0.5); };
  return {lo(p.x), lo(p.y), lo(p.x + p.width), lo(p.y + p.height)};
}

// Differences of two bitmaps, for messages: "size AxB vs CxD" or the
// number of pixels that differ and the first one.
std::string Diff(const MonoBitmap& got, const MonoBitmap& want) {
  if (got.width != want.width || got.height != want.height)
    return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + " vs " +
           std::to_string(want.width) + "x" + std::to_string(want.height);
  int n = 0, fx = -1, fy = -1;
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x)
      if (got.Get(x, y) != want.Get(x, y) && n++ == 0) fx = x, fy = y;
  if (n == 0) return "equal";
  return std::to_string(n) + " pixels differ, first at (" + std::to_string(fx) + ", " + std::to_string(fy) + ")";
}

// The variants: the writer's table, then magnified letters, a 2 x 2
// generic picture stretched over its page, a generic picture large enough
// for long codes, and striped generic pictures (a last stripe shorter than
// the others, a single stripe, and a page of unknown height).
std::vector<Jbig2Variant> Variants() {
  std::vector<Jbig2Variant> v(std::begin(kJbig2Variants), std::end(kJbig2Variants));
  v.push_back({"large_glyphs", {false, false, 5, 1, 0, 0, 0}});
  v.push_back({"tiny_generic_stretched", {true, false, 1, 1, 2, 2, 0}});
  v.push_back({"large_generic", {false, true, 1, 1, 333, 257, 0}});
  v.push_back({"striped_generic", {false, true, 1, 1, 0, 0, 16}});
  v.push_back({"striped_generic_stretched", {true, false, 2, 1, 97, 64, 64}});
  v.push_back({"striped_unknown_height", {false, true, 1, 1, 0, 0, 30, true}});
  return v;
}

}  // namespace

// Variants print as their names in test reports.
void PrintTo(const Jbig2Variant& v, std::ostream* os) { *os << v.name; }

namespace {

class Jbig2FixtureTest : public ::testing::TestWithParam<Jbig2Variant> {
 protected:
  void SetUp() override {
    fixture_ = MakeJbig2Fixture(GetParam().options);
    pdfPath_ = dir_.File("jbig2.pdf");
    WriteFile(pdfPath_, fixture_.pdf);
  }
  TempDir dir_;
  std::string pdfPath_;
  Jbig2Fixture fixture_;
};

TEST_P(Jbig2FixtureTest, LayoutIsTheOneDocumented) {
  const Jbig2PdfOptions& o = GetParam().options;
  ASSERT_EQ(fixture_.pictures.size(), 3u);
  ASSERT_EQ(fixture_.pageHeights.size(), 2u);
  const char* names[] = {"text", "more text", "generic"};
  for (size_t i = 0; i < 3; ++i) {
    const Jbig2Picture& p = fixture_.pictures[i];
    SCOPED_TRACE(p.name);
    EXPECT_EQ(p.name, names[i]);
    EXPECT_EQ(p.page, i < 2 ? 0 : 1);
    EXPECT_EQ(p.globals.empty(), i == 2);
    EXPECT_GT(p.bitmap.CountBlack(), 0);
    EXPECT_LT(p.bitmap.CountBlack(), p.bitmap.width * p.bitmap.height);
    if (i < 2 || o.genericHeight == 0) {
      EXPECT_EQ(p.bitmap.height % 2 == 1, o.oddHeight);
    }
    if (!o.stretch) {
      EXPECT_EQ(p.width, p.bitmap.width);
      EXPECT_EQ(p.height, p.bitmap.height);
    } else {
      EXPECT_GE(p.width * p.height, 0.35 * fixture_.pageWidths[p.page] * fixture_.pageHeights[p.page]);
    }
  }
  EXPECT_EQ(fixture_.pictures[0].globals, fixture_.pictures[1].globals);
  if (!o.stretch) {
    for (double h : fixture_.pageHeights) {
      EXPECT_EQ(static_cast<int>(h) % 2 == 1, o.oddHeight) << h;
    }
  }
}

TEST_P(Jbig2FixtureTest, Jbig2decDecodesTheStreamsToTheBitmaps) {
  for (const Jbig2Picture& p : fixture_.pictures) {
    SCOPED_TRACE(p.name);
    const MonoBitmap got = DecodeWithJbig2dec(p);
    EXPECT_TRUE(got == p.bitmap) << Diff(got, p.bitmap);
  }
}

TEST_P(Jbig2FixtureTest, MupdfDecodesTheImagesToTheBitmaps) {
  const std::map<std::string, MuImage> images = ImagesWithMutool(pdfPath_);
  ASSERT_EQ(images.size(), 3u);
  for (const Jbig2Picture& p : fixture_.pictures) {
    SCOPED_TRACE(p.name);
    ASSERT_EQ(images.count(p.resource), 1u);
    const MuImage& image = images.at(p.resource);
    EXPECT_EQ(image.page, p.page);
    EXPECT_EQ(image.globals == 0, p.globals.empty()) << image.globals;
    EXPECT_TRUE(image.bitmap == p.bitmap) << Diff(image.bitmap, p.bitmap);
  }
  // The two text pictures share one globals stream object.
  EXPECT_EQ(images.at("ImText").globals, images.at("ImMoreText").globals);
}

TEST_P(Jbig2FixtureTest, PopplerDecodesTheImagesToTheBitmaps) {
  const std::vector<MonoBitmap> images = ImagesWithPdfimages(pdfPath_);
  ASSERT_EQ(images.size(), fixture_.pictures.size());
  for (size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE(fixture_.pictures[i].name);
    EXPECT_TRUE(images[i] == fixture_.pictures[i].bitmap) << Diff(images[i], fixture_.pictures[i].bitmap);
  }
}

// At one point per pixel MuPDF's render at zoom 1 shows each picture pixel
// for pixel, pure black and white, and white elsewhere. (Poppler's renders
// smooth pictures and scale them by a pixel: they get the next test.)
TEST_P(Jbig2FixtureTest, MupdfAtZoomOneShowsThePicturesPixelForPixel) {
  if (GetParam().options.stretch) GTEST_SKIP() << "pictures stretched: see the next test";
  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const RgbImage image = RenderWithMutool(pdfPath_, page, 1);
    ASSERT_EQ(image.width, static_cast<int>(fixture_.pageWidths[page]));
    ASSERT_EQ(image.height, static_cast<int>(fixture_.pageHeights[page]));
    MonoBitmap want(image.width, image.height);
    for (const Jbig2Picture& p : fixture_.pictures)
      if (p.page == page) want.Or(p.bitmap, static_cast<int>(p.x), static_cast<int>(p.y));
    int mixed = 0;
    const MonoBitmap got = Crop(image, 0, 0, image.width, image.height, &mixed);
    EXPECT_EQ(mixed, 0);
    EXPECT_TRUE(got == want) << Diff(got, want);
  }
}

// At zooms 1 and 2.5 each picture covers its rectangle with about its share
// of black in both readers' renders (scaled up or down), and nothing is drawn outside the
// rectangles (a pixel's rounding at their edges aside).
TEST_P(Jbig2FixtureTest, RendersFillThePictureRectangles) {
  for (const double zoom : {1.0, 2.5}) {
    for (int page = 0; page < 2; ++page) {
      const RgbImage renders[] = {RenderWithMutool(pdfPath_, page, static_cast<float>(zoom)),
                                  RenderWithPoppler(pdfPath_, page, static_cast<int>(72 * zoom))};
      const char* readers[] = {"mutool draw", "pdftoppm"};
      for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(std::string(readers[r]) + ", page " + std::to_string(page) + ", zoom " +
                     std::to_string(zoom));
        const RgbImage& image = renders[r];
        ASSERT_EQ(image.width, static_cast<int>(fixture_.pageWidths[page] * zoom + 0.5));
        ASSERT_EQ(image.height, static_cast<int>(fixture_.pageHeights[page] * zoom + 0.5));
        // 0 outside every picture, 1 on a picture's edge, 2 inside one.
        std::vector<uint8_t> where(static_cast<size_t>(image.width) * image.height, 0);
        auto mark = [&](int x, int y, uint8_t v) {
          if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
          uint8_t& m = where[static_cast<size_t>(y) * image.width + x];
          if (v > m) m = v;
        };
        for (const Jbig2Picture& p : fixture_.pictures) {
          if (p.page != page) continue;
          SCOPED_TRACE(p.name);
          const DeviceRect d = PictureInDevice(p, zoom);
          double dark = 0;  // in black pixels: grey counts by its darkness
          for (int y = d.y0 - 1; y <= d.y1; ++y)
            for (int x = d.x0 - 1; x <= d.x1; ++x) {
              const bool edge = x < d.x0 + 1 || y < d.y0 + 1 || x >= d.x1 - 1 || y >= d.y1 - 1;
              mark(x, y, edge ? 1 : 2);
              if (!edge) dark += (255 - image.at(x, y)[0]) / 255.0;
            }
          const double area = static_cast<double>(d.x1 - d.x0 - 2) * (d.y1 - d.y0 - 2);
          const double want = static_cast<double>(p.bitmap.CountBlack()) / (p.bitmap.width * p.bitmap.height);
          EXPECT_NEAR(dark / area, want, 0.04);
        }
        int darkOutside = 0;
        for (int y = 0; y < image.height; ++y)
          for (int x = 0; x < image.width; ++x)
            if (where[static_cast<size_t>(y) * image.width + x] == 0) darkOutside += image.at(x, y)[0] < 128;
        EXPECT_EQ(darkOutside, 0);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, Jbig2FixtureTest, ::testing::ValuesIn(Variants()),
                         [](const ::testing::TestParamInfo<Jbig2Variant>& info) {
                           return std::string(info.param.name);
                         });

// The encoder's test sequence of the JBIG2 standard (T.88 H.2): 256 bits
// under one context give these 30 bytes, the end marker included.
TEST(MqEncoderTest, CodesTheStandardTestSequence) {
  const uint8_t input[] = {0x00, 0x02, 0x00, 0x51, 0x00, 0x00, 0x00, 0xC0, 0x03, 0x52, 0x87,
                           0x2A, 0xAA, 0xAA, 0xAA, 0xAA, 0x82, 0xC0, 0x20, 0x00, 0xFC, 0xD7,
                           0x9E, 0xF6, 0xBF, 0x7F, 0xED, 0x90, 0x4F, 0x46, 0xA3, 0xBF};
  const uint8_t want[] = {0x84, 0xC7, 0x3B, 0xFC, 0xE1, 0xA1, 0x43, 0x04, 0x02, 0x20,
                          0x00, 0x00, 0x41, 0x0D, 0xBB, 0x86, 0xF4, 0x31, 0x7F, 0xFF,
                          0x88, 0xFF, 0x37, 0x47, 0x1A, 0xDB, 0x6A, 0xDF, 0xFF, 0xAC};
  MqEncoder mq;
  MqEncoder::Context cx;
  for (uint8_t byte : input)
    for (int bit = 7; bit >= 0; --bit) mq.Encode(cx, (byte >> bit) & 1);
  EXPECT_EQ(mq.Finish(), std::string(reinterpret_cast<const char*>(want), sizeof want));
}

// The generic pictures' codes go through bit stuffing (a 0xFF byte inside
// the code, before its end marker), the path where an encoder's carries
// go wrong; the decoders above read them all the same.
TEST(Jbig2WriterTest, GenericCodesHaveStuffedBytes) {
  const Jbig2Fixture f = MakeJbig2Fixture(Jbig2PdfOptions());
  const std::string& s = f.pictures[2].stream;
  ASSERT_GT(s.size(), 2u);
  EXPECT_NE(s.substr(0, s.size() - 2).find('\xFF'), std::string::npos);
}

// A text region whose coded values cross every range boundary of the
// integer coder (T.88 Table A.1: 0..3, 4..19, 20..83, 84..339, 340..4435,
// 4436 and up), both signs: strip steps (IADT), first-glyph moves (IAFS)
// and glyph gaps (IADS), with overlapping glyphs and a strip above the one
// before. jbig2dec and Poppler must place every glyph where it was meant.
TEST(Jbig2WriterTest, IntegerRangesDecodeInTextRegions) {
  std::vector<MonoBitmap> shapes = {MonoBitmap(1, 1), MonoBitmap(3, 2), MonoBitmap(1, 2)};
  for (MonoBitmap& s : shapes) std::fill(s.pixels.begin(), s.pixels.end(), 1);
  shapes[1].Set(1, 0, 0);  // a notch, so that a mix-up of symbols shows
  std::vector<int> order;
  const std::string dictionary = Jbig2SymbolDictionary(shapes, &order);
  std::vector<MonoBitmap> symbols;
  for (int i : order) symbols.push_back(shapes[i]);

  const int bottoms[] = {5, 8, 12, 31, 51, 134, 218, 557, 897, 894, 810, 830};
  const int firsts[] = {3, 7, 3, 23, 3, 87, 3, 343, 3, 4439, 3, 5};
  const int gaps[] = {0, 3, 4, 19, 20, 83, 84, 339, 340, 4435, 4436, -1, -3, -4, -20};
  std::vector<std::vector<Jbig2Glyph>> lines;
  int width = 0;
  for (size_t l = 0; l < sizeof bottoms / sizeof bottoms[0]; ++l) {
    std::vector<Jbig2Glyph> line;
    uint32_t id = static_cast<uint32_t>(l % symbols.size());
    line.push_back({id, firsts[l], bottoms[l]});
    if (l == 0) {
      for (int gap : gaps) {
        const Jbig2Glyph& last = line.back();
        id = (id + 1) % symbols.size();
        line.push_back({id, last.x + static_cast<int>(symbols[last.id].width) - 1 + gap, bottoms[l]});
      }
    }
    for (const Jbig2Glyph& g : line) width = std::max(width, g.x + symbols[g.id].width + 2);
    lines.push_back(line);
  }
  const int height = 900;
  MonoBitmap want(width, height);
  for (const auto& line : lines)
    for (const Jbig2Glyph& g : line) want.Or(symbols[g.id], g.x, g.bottom - symbols[g.id].height + 1);

  Jbig2Picture p;
  p.globals = Jbig2Segment(0, kJbig2SymbolDictionary, {}, 0, dictionary);
  p.stream = Jbig2Segment(1, kJbig2PageInformation, {}, 1, Jbig2PageInformation(width, height)) +
             Jbig2Segment(2, kJbig2ImmediateTextRegion, {0}, 1, Jbig2TextRegion(width, height, 0, 0, symbols, lines));
  const MonoBitmap got = DecodeWithJbig2dec(p);
  EXPECT_TRUE(got == want) << "jbig2dec: " << Diff(got, want);

  PdfBuilder b;
  const int globals = b.AddStream("", p.globals);
  const int image = b.AddStream("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                                    std::to_string(height) +
                                    " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode "
                                    "/DecodeParms << /JBIG2Globals " +
                                    std::to_string(globals) + " 0 R >>",
                                p.stream);
  const int content = b.AddStream("", "q 100 0 0 10 0 0 cm /Im Do Q");
  const int page = b.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 10] /Resources << /XObject << /Im " +
                         std::to_string(image) + " 0 R >> >> /Contents " + std::to_string(content) + " 0 R >>");
  const int pages = b.Add("<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
  const int catalog = b.Add("<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
  TempDir dir;
  WriteFile(dir.File("ranges.pdf"), b.Build(catalog));
  const std::vector<MonoBitmap> images = ImagesWithPdfimages(dir.File("ranges.pdf"));
  ASSERT_EQ(images.size(), 1u);
  EXPECT_TRUE(images[0] == want) << "pdfimages: " << Diff(images[0], want);
}

// Bad requests are refused, not coded into broken streams.
TEST(Jbig2WriterTest, RefusesWhatItCannotCode) {
  struct Case {
    const char* what;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"glyph scale 0", [] { MakeJbig2Fixture({false, false, 0, 1, 0, 0, 0}); }},
      {"glyph scale 17", [] { MakeJbig2Fixture({false, false, 17, 1, 0, 0, 0}); }},
      {"text written no times", [] { MakeJbig2Fixture({false, false, 1, 0, 0, 0, 0}); }},
      {"negative generic width", [] { MakeJbig2Fixture({false, false, 1, 1, -1, 0, 0}); }},
      {"huge generic height", [] { MakeJbig2Fixture({false, false, 1, 1, 0, 5000, 0}); }},
      {"negative stripe", [] { MakeJbig2Fixture({false, false, 1, 1, 0, 0, -1}); }},
      {"unknown height, not striped", [] { MakeJbig2Fixture({false, false, 1, 1, 0, 0, 0, true}); }},
      {"page of unknown height, not striped", [] { Jbig2PageInformation(8, -1, 0); }},
      {"empty dictionary", [] { Jbig2SymbolDictionary({}, nullptr); }},
      {"empty symbol", [] { Jbig2SymbolDictionary({MonoBitmap(0, 3)}, nullptr); }},
      {"five referred-to segments", [] { Jbig2Segment(9, kJbig2ImmediateTextRegion, {0, 1, 2, 3, 4}, 1, ""); }},
      {"reference forward", [] { Jbig2Segment(1, kJbig2ImmediateTextRegion, {2}, 1, ""); }},
      {"no such symbol", [] { Jbig2TextRegion(8, 8, 0, 0, {MonoBitmap(2, 2)}, {{{1, 0, 3}}}); }},
      {"strip of two bottoms",
       [] { Jbig2TextRegion(8, 8, 0, 0, {MonoBitmap(2, 2)}, {{{0, 0, 3}, {0, 4, 4}}}); }},
  };
  for (const Case& c : cases) EXPECT_THROW(c.call(), std::invalid_argument) << c.what;
}

}  // namespace
}  // namespace tovtest
