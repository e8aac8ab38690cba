// SPDX-License-Identifier: AGPL-3.0-or-later
// The fonts a page draws with when the file does not carry them: the
// standard fonts and their stand-ins are built into the library and draw
// exactly as MuPDF's own tools draw them (which have every font built in);
// CJK text without its font draws with a font of the system.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/mutool.h"
#include "tests/support/open_pdf.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/held.h"
#include "tovpdf/tovpdf.h"

namespace {

using tovtest::Held;

// A one-page PDF that writes a few lines in one font the file does not
// embed; font is the font dictionary's entries, text a content-stream string.
std::string OneFontPdf(const std::string& font, const std::string& text) {
  tovtest::PdfBuilder b;
  const int fontObj = b.Add("<< /Type /Font " + font + " >>");
  std::string content = "BT /F 15 Tf 18 TL 20 170 Td";
  for (int line = 0; line < 8; ++line) content += " (" + text + ") '";
  content += " ET";
  const int contents = b.AddStream("", content);
  const int page = b.Reserve();
  const int pages = b.Add("<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
  b.Set(page, "<< /Type /Page /Parent " + std::to_string(pages) +
                  " 0 R /MediaBox [0 0 300 180] /Resources << /Font << /F " + std::to_string(fontObj) +
                  " 0 R >> >> /Contents " + std::to_string(contents) + " 0 R >>");
  return b.Build(b.Add("<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>"));
}

// Bytes of the module's opaque BGRA render that differ from mutool's RGB;
// -1 when the sizes differ or a render failed.
long DifferenceFromMutool(ITovDocument* doc, const std::string& path, int index, float zoom) {
  Held<ITovPage> page(doc->LoadPage(index));
  if (page.get() == nullptr) return -1;
  Held<ITovBitmap> bitmap(page->Render(zoom, 1));
  const tovtest::RgbImage rgb = tovtest::RenderWithMutool(path, index, zoom);
  if (bitmap.get() == nullptr || !rgb.ok()) return -1;
  const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
  if (rgb.width != w || rgb.height != h) return -1;
  const uint8_t* bgra = bitmap->GetPixels();
  long n = 0;
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
    for (int k = 0; k < 3; ++k) n += bgra[i * 4 + 2 - k] != rgb.rgb[i * 3 + k];
  return n;
}

const char kLatin[] = "Quick zephyrs blow, vexing daft Jim 0123 \\(&\\)";
const char kSymbols[] = "abgdpqrs \\245\\266\\326\\345 0123";

TEST(BuiltinFonts, StandardFontsAndTheirStandInsDrawAsMutoolDraws) {
  struct Case {
    const char* name;
    std::string font;
    const char* text;
  };
  const std::string winAnsi = " /Encoding /WinAnsiEncoding";
  // A font descriptor without a font file: the engine picks a stand-in from
  // its flags (1 fixed pitch, 2 serif, 32 non-symbolic, 262144 bold) and name.
  auto missing = [](const char* name, int flags) {
    return std::string("/Subtype /TrueType /BaseFont /") + name +
           " /Encoding /WinAnsiEncoding /FontDescriptor << /Type /FontDescriptor /FontName /" + name +
           " /Flags " + std::to_string(flags) +
           " /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >>";
  };
  std::vector<Case> cases;
  for (const char* name : {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
                           "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic", "Courier",
                           "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"}) {
    cases.push_back({name, std::string("/Subtype /Type1 /BaseFont /") + name + winAnsi, kLatin});
  }
  cases.push_back({"Symbol", "/Subtype /Type1 /BaseFont /Symbol", kSymbols});
  cases.push_back({"ZapfDingbats", "/Subtype /Type1 /BaseFont /ZapfDingbats", kSymbols});
  // Names the engine maps to a standard font, and fonts it stands in for.
  cases.push_back({"Arial,Bold", "/Subtype /TrueType /BaseFont /Arial,Bold" + winAnsi, kLatin});
  cases.push_back({"TimesNewRoman,Italic", "/Subtype /TrueType /BaseFont /TimesNewRoman,Italic" + winAnsi, kLatin});
  cases.push_back({"missing sans", missing("Frutiger-Light", 32), kLatin});
  cases.push_back({"missing serif bold", missing("Garamond-Bold", 32 + 2 + 262144), kLatin});
  cases.push_back({"missing fixed", missing("Consolas", 32 + 1), kLatin});

  tovtest::TempDir dir;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("font" + std::to_string(++n) + ".pdf");
    tovtest::WriteFile(path, OneFontPdf(c.font, c.text));
    Held<ITovDocument> doc(tovtest::OpenPdfFile(TovGetModule(), path));
    ASSERT_NE(doc.get(), nullptr);
    EXPECT_EQ(DifferenceFromMutool(doc.get(), path, 0, 1.5f), 0);
  }
}

// Real books: their first pages, whatever fonts they carry or leave out.
TEST(BuiltinFonts, BookPagesDrawAsMutoolDraws) {
  for (const char* book : tovtest::kBooks) {
    if (!tovtest::HaveFile(book)) continue;
    SCOPED_TRACE(book);
    Held<ITovDocument> doc(tovtest::OpenPdfFile(TovGetModule(), book));
    ASSERT_NE(doc.get(), nullptr);
    for (int index = 0; index < 3 && index < doc->GetPageCount(); ++index) {
      SCOPED_TRACE(index);
      EXPECT_EQ(DifferenceFromMutool(doc.get(), book, index, 1.0f), 0);
    }
  }
}

// CJK text in a font the file names but does not carry (Adobe-Japan1, two
// characters, each large on its own half of the page).
std::string CjkPdf() {
  tovtest::PdfBuilder b;
  const int descendant = b.Add(
      "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /KozMinPr6N-Regular"
      " /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >>"
      " /FontDescriptor << /Type /FontDescriptor /FontName /KozMinPr6N-Regular /Flags 4"
      " /FontBBox [0 -120 1000 880] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 740 /StemV 80 >>"
      " /DW 1000 >>");
  const int font = b.Add("<< /Type /Font /Subtype /Type0 /BaseFont /KozMinPr6N-Regular"
                         " /Encoding /UniJIS-UCS2-H /DescendantFonts [" +
                         std::to_string(descendant) + " 0 R] >>");
  // U+65E5 and U+672C, in the two halves of a 200 x 100 page.
  const int contents = b.AddStream("", "BT /J 80 Tf 10 15 Td <65E5> Tj 100 0 Td <672C> Tj ET");
  const int page = b.Reserve();
  const int pages = b.Add("<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
  b.Set(page, "<< /Type /Page /Parent " + std::to_string(pages) +
                  " 0 R /MediaBox [0 0 200 100] /Resources << /Font << /J " + std::to_string(font) +
                  " 0 R >> >> /Contents " + std::to_string(contents) + " 0 R >>");
  return b.Build(b.Add("<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>"));
}

TEST(SystemFonts, CjkTextWithoutItsFontDrawsWithTheSystemsGlyphs) {
  // scripts/install-deps installs a CJK font for the tests (fonts-droid-fallback).
  ASSERT_NE(tovtest::RunCapture("fc-list :lang=ja file"), "")
      << "no Japanese font on this system (install fonts-droid-fallback or fonts-noto-cjk)";
  // A font the engine cannot find is a warning (and a stand-in font, which
  // draws the bytes as Latin letters): none may come.
  static std::atomic<int> messages{0};
  messages = 0;
  TovSetMessageCallback([](int32_t, const char*, void*) { ++messages; }, nullptr);
  struct Restore {
    ~Restore() { TovSetMessageCallback(nullptr, nullptr); }
  } restore;
  tovtest::TempDir dir;
  Held<ITovDocument> doc(tovtest::OpenPdfBytes(TovGetModule(), dir, "cjk.pdf", CjkPdf()));
  ASSERT_NE(doc.get(), nullptr);
  Held<ITovPage> page(doc->LoadPage(0));
  ASSERT_NE(page.get(), nullptr);
  Held<ITovBitmap> bitmap(page->Render(1.0f, 1));
  ASSERT_NE(bitmap.get(), nullptr);
  const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
  ASSERT_EQ(w, 200);
  ASSERT_EQ(h, 100);
  // Each half as dark (1) or white (0) pixels.
  auto half = [&](int x0) {
    std::vector<uint8_t> ink;
    for (int y = 0; y < h; ++y)
      for (int x = x0; x < x0 + w / 2; ++x) ink.push_back(bitmap->GetPixels()[(static_cast<size_t>(y) * w + x) * 4 + 1] < 128);
    return ink;
  };
  const std::vector<uint8_t> sun = half(0), book = half(w / 2);
  long sunInk = 0, bookInk = 0, differ = 0;
  for (size_t i = 0; i < sun.size(); ++i) {
    sunInk += sun[i];
    bookInk += book[i];
    differ += sun[i] != book[i];
  }
  // Both characters are drawn, and drawn as themselves: a font without them
  // draws nothing or the same empty box twice.
  EXPECT_GT(sunInk, 300);
  EXPECT_GT(bookInk, 300);
  EXPECT_GT(differ, 300);
  EXPECT_EQ(messages.load(), 0);
}

}  // namespace
