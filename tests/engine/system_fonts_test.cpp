// SPDX-License-Identifier: AGPL-3.0-or-later
// The system's fonts in an engine context: CJK text whose font the file
// leaves out is drawn with a font that fontconfig lists for its language
// (the oracle: fc-list), in each of the four CJK orderings; the standard
// fonts stay the built-in ones whatever the system has.
#include "engine/system_fonts.h"

#include <gtest/gtest.h>
#include <mupdf/pdf.h>

#include <string>
#include <vector>

#include "engine/engine_call.h"
#include "engine/engine_context.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"

namespace {

// A one-page PDF that shows the UTF-16 code `code` in font dictionary `font`
// (which may add objects through the builder).
std::string OneCharPdf(const std::string& font, const std::string& code) {
  tovtest::PdfBuilder b;
  const int fontObj = b.Add(font);
  const int contents = b.AddStream("", "BT /X 40 Tf 10 10 Td <" + code + "> Tj ET");
  const int page = b.Reserve();
  const int pages = b.Add("<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
  b.Set(page, "<< /Type /Page /Parent " + std::to_string(pages) +
                  " 0 R /MediaBox [0 0 100 60] /Resources << /Font << /X " + std::to_string(fontObj) +
                  " 0 R >> >> /Contents " + std::to_string(contents) + " 0 R >>");
  return b.Build(b.Add("<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>"));
}

std::string CjkFont(const char* ordering, const char* encoding, int flags) {
  return std::string("<< /Type /Font /Subtype /Type0 /BaseFont /Missing /Encoding /") + encoding +
         " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Missing"
         " /CIDSystemInfo << /Registry (Adobe) /Ordering (" + ordering + ") /Supplement 2 >>"
         " /FontDescriptor << /Type /FontDescriptor /FontName /Missing /Flags " + std::to_string(flags) +
         " /FontBBox [0 -120 1000 880] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 740 /StemV 80 >>"
         " >>] >>";
}

struct DrawnFont {
  std::string name;
  bool cjk = false;
  bool ok = false;
  const unsigned char* data = nullptr;  // the font file's bytes
};

// The font the engine draws the page's first character with.
DrawnFont FirstCharFont(tov::engine::EngineContext& engine, const std::string& pdf) {
  fz_context* ctx = engine.Context();
  DrawnFont found;
  fz_buffer* buf = nullptr;
  fz_stream* stream = nullptr;
  fz_document* doc = nullptr;
  fz_stext_page* text = nullptr;
  EngineTry(
      ctx,
      [&] {
        buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(pdf.data()), pdf.size());
        stream = fz_open_buffer(ctx, buf);
        doc = &pdf_open_document_with_stream(ctx, stream)->super;
        text = fz_new_stext_page_from_page_number(ctx, doc, 0, nullptr);
        for (fz_stext_block* block = text->first_block; block != nullptr && !found.ok; block = block->next) {
          if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
          for (fz_stext_line* line = block->u.t.first_line; line != nullptr && !found.ok; line = line->next) {
            for (fz_stext_char* ch = line->first_char; ch != nullptr && !found.ok; ch = ch->next) {
              found.name = fz_font_name(ctx, ch->font);
              found.cjk = fz_font_flags(ch->font)->cjk != 0;
              found.data = ch->font->buffer != nullptr ? ch->font->buffer->data : nullptr;
              found.ok = true;
            }
          }
        }
      },
      [&] {
        fz_drop_stext_page(ctx, text);
        fz_drop_document(ctx, doc);
        fz_drop_stream(ctx, stream);
        fz_drop_buffer(ctx, buf);
      });
  return found;
}

// The families fontconfig lists as covering the language, or the same
// language of another territory ("zh-tw" for "zh-cn"), or as having the
// character (hexadecimal).
std::vector<std::string> FamiliesFor(const std::string& language, const std::string& code) {
  const std::string primary = language.substr(0, language.find('-'));
  std::vector<std::string> families;
  std::string listing = tovtest::RunCapture("fc-list --format '%{family[0]}\\t|%{lang}|\\n' :outline=true");
  size_t at = 0;
  while (at < listing.size()) {
    size_t end = listing.find('\n', at);
    if (end == std::string::npos) end = listing.size();
    const std::string row = listing.substr(at, end - at);
    at = end + 1;
    const size_t tab = row.find('\t');
    if (tab == std::string::npos) continue;
    const std::string langs = row.substr(tab + 1);
    if (langs.find("|" + language + "|") != std::string::npos || langs.find("|" + primary + "-") != std::string::npos)
      families.push_back(row.substr(0, tab));
  }
  listing = tovtest::RunCapture("fc-list :outline=true:charset=" + code + " family");
  for (size_t from = 0, end; from < listing.size(); from = end + 1) {
    end = listing.find('\n', from);
    if (end == std::string::npos) end = listing.size();
    const std::string names = listing.substr(from, end - from);  // "Family,Other name"
    if (!names.empty()) families.push_back(names.substr(0, names.find(',')));
  }
  return families;
}

TEST(SystemFonts, CjkTextWithoutItsFontDrawsWithAFontOfItsLanguage) {
  struct Case {
    const char* ordering;
    const char* encoding;
    const char* code;      // a character of the language, UTF-16
    const char* language;  // fontconfig's
    bool serif;
  };
  const Case cases[] = {
      {"Japan1", "UniJIS-UCS2-H", "65E5", "ja", false},
      {"Japan1", "UniJIS-UCS2-H", "65E5", "ja", true},
      {"GB1", "UniGB-UCS2-H", "4E2D", "zh-cn", false},
      {"CNS1", "UniCNS-UCS2-H", "4E2D", "zh-tw", false},
      {"Korea1", "UniKS-UCS2-H", "AC00", "ko", false},
  };
#if defined(TOVPDF_ALL_BUILTIN_FONTS)
  GTEST_SKIP() << "built with every font built in: CJK text draws with the engine's own font";
#endif
  tov::engine::EngineContext engine;
  ASSERT_TRUE(engine.Make());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ordering) + (c.serif ? " serif" : " sans"));
    const std::vector<std::string> families = FamiliesFor(c.language, c.code);
    ASSERT_FALSE(families.empty()) << "no " << c.language
                                   << " font on this system (install fonts-droid-fallback or fonts-noto-cjk)";
    const DrawnFont font =
        FirstCharFont(engine, OneCharPdf(CjkFont(c.ordering, c.encoding, c.serif ? 6 : 4), c.code));
    ASSERT_TRUE(font.ok);
    EXPECT_TRUE(font.cjk);
    // An unnamed font is named by its face: family, then style.
    bool listed = false;
    for (const std::string& family : families) listed = listed || font.name.rfind(family, 0) == 0;
    EXPECT_TRUE(listed) << font.name << " is not a font fontconfig lists for " << c.language;
  }
}

TEST(SystemFonts, StandardFontsStayBuiltIn) {
  // Whatever the system has installed under these names, the page draws
  // with the engine's own faces (the very bytes built in), as MuPDF's tools do.
  struct Case {
    const char* base;
    const char* builtIn;  // the standard font that stands for it
  };
  const Case cases[] = {
      {"Helvetica", "Helvetica"},
      {"Times-Roman", "Times-Roman"},
      {"Courier-Bold", "Courier-Bold"},
      {"ZapfDingbats", "ZapfDingbats"},
      {"Arial", "Helvetica"},
  };
  tov::engine::EngineContext engine;
  ASSERT_TRUE(engine.Make());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    const DrawnFont font = FirstCharFont(
        engine, OneCharPdf(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + c.base + " >>", "41"));
    ASSERT_TRUE(font.ok);
    EXPECT_FALSE(font.cjk);
    int size = 0;
    const unsigned char* builtIn = fz_lookup_base14_font(engine.Context(), c.builtIn, &size);
    ASSERT_NE(builtIn, nullptr);
    EXPECT_EQ(font.data, builtIn);
  }
}

}  // namespace
