// SPDX-License-Identifier: AGPL-3.0-or-later
// The engine's built-in font lookups, with the base-14 fonts alone.
//
// Debian's static engine defines its font lookups in one archive member that
// names every font it was built with (CJK serif, fallbacks for every script,
// symbols, emoji: about 41 MB), so linking any lookup links every font. The
// build (cmake/MuPDF.cmake) makes a copy of the archive with that member
// replaced by this file: the fourteen standard fonts (URW's Nimbus faces,
// Standard Symbols PS and Dingbats, whose archive members define the data
// named below) stay built in and draw exactly as before, under the same
// family names and aliases; every other lookup finds nothing here, and the
// engine goes on to the system's fonts (engine/system_fonts.cpp installs the
// hooks). The symbol, math and music fallbacks have no system hook in the
// engine: they ask the provider the module registers (SetFallbackFontProvider
// below).
//
// The build option TOVPDF_ALL_BUILTIN_FONTS keeps the engine's own member
// and leaves this file out.
#include <mupdf/fitz.h>

#include <atomic>
#include <cstring>

#include "engine/base14_fonts.h"

// The font data, as the engine's build embeds it (one start and end symbol
// per file).
#define TOV_FONT_DATA(NAME)                                        \
  extern "C" const unsigned char _binary_resources_fonts_urw_##NAME##_start; \
  extern "C" const unsigned char _binary_resources_fonts_urw_##NAME##_end;
TOV_FONT_DATA(NimbusMonoPS_Regular_cff)
TOV_FONT_DATA(NimbusMonoPS_Italic_cff)
TOV_FONT_DATA(NimbusMonoPS_Bold_cff)
TOV_FONT_DATA(NimbusMonoPS_BoldItalic_cff)
TOV_FONT_DATA(NimbusSans_Regular_cff)
TOV_FONT_DATA(NimbusSans_Italic_cff)
TOV_FONT_DATA(NimbusSans_Bold_cff)
TOV_FONT_DATA(NimbusSans_BoldItalic_cff)
TOV_FONT_DATA(NimbusRoman_Regular_cff)
TOV_FONT_DATA(NimbusRoman_Italic_cff)
TOV_FONT_DATA(NimbusRoman_Bold_cff)
TOV_FONT_DATA(NimbusRoman_BoldItalic_cff)
TOV_FONT_DATA(StandardSymbolsPS_cff)
TOV_FONT_DATA(Dingbats_cff)
#undef TOV_FONT_DATA

namespace {

enum Style { kRegular = 0, kBold = 1, kItalic = 2 };

struct BuiltinFont {
  const char* family;
  int style;
  const unsigned char* start;
  const unsigned char* end;
};

#define TOV_FONT(FAMILY, STYLE, NAME) \
  {FAMILY, STYLE, &_binary_resources_fonts_urw_##NAME##_start, &_binary_resources_fonts_urw_##NAME##_end}
// The engine's own table, base-14 part: the standard name first, then the
// aliases it answers to.
const BuiltinFont kFonts[] = {
    TOV_FONT("Courier", kRegular, NimbusMonoPS_Regular_cff),
    TOV_FONT("Nimbus Mono", kRegular, NimbusMonoPS_Regular_cff),
    TOV_FONT("Courier", kItalic, NimbusMonoPS_Italic_cff),
    TOV_FONT("Nimbus Mono", kItalic, NimbusMonoPS_Italic_cff),
    TOV_FONT("Courier", kBold, NimbusMonoPS_Bold_cff),
    TOV_FONT("Nimbus Mono", kBold, NimbusMonoPS_Bold_cff),
    TOV_FONT("Courier", kBold | kItalic, NimbusMonoPS_BoldItalic_cff),
    TOV_FONT("Nimbus Mono", kBold | kItalic, NimbusMonoPS_BoldItalic_cff),

    TOV_FONT("Helvetica", kRegular, NimbusSans_Regular_cff),
    TOV_FONT("Arial", kRegular, NimbusSans_Regular_cff),
    TOV_FONT("Nimbus Sans", kRegular, NimbusSans_Regular_cff),
    TOV_FONT("Helvetica", kItalic, NimbusSans_Italic_cff),
    TOV_FONT("Arial", kItalic, NimbusSans_Italic_cff),
    TOV_FONT("Nimbus Sans", kItalic, NimbusSans_Italic_cff),
    TOV_FONT("Helvetica", kBold, NimbusSans_Bold_cff),
    TOV_FONT("Arial", kBold, NimbusSans_Bold_cff),
    TOV_FONT("Nimbus Sans", kBold, NimbusSans_Bold_cff),
    TOV_FONT("Helvetica", kBold | kItalic, NimbusSans_BoldItalic_cff),
    TOV_FONT("Arial", kBold | kItalic, NimbusSans_BoldItalic_cff),
    TOV_FONT("Nimbus Sans", kBold | kItalic, NimbusSans_BoldItalic_cff),

    TOV_FONT("Times", kRegular, NimbusRoman_Regular_cff),
    TOV_FONT("Times Roman", kRegular, NimbusRoman_Regular_cff),
    TOV_FONT("Times New Roman", kRegular, NimbusRoman_Regular_cff),
    TOV_FONT("Nimbus Roman", kRegular, NimbusRoman_Regular_cff),
    TOV_FONT("Times", kItalic, NimbusRoman_Italic_cff),
    TOV_FONT("Times Roman", kItalic, NimbusRoman_Italic_cff),
    TOV_FONT("Times New Roman", kItalic, NimbusRoman_Italic_cff),
    TOV_FONT("Nimbus Roman", kItalic, NimbusRoman_Italic_cff),
    TOV_FONT("Times", kBold, NimbusRoman_Bold_cff),
    TOV_FONT("Times Roman", kBold, NimbusRoman_Bold_cff),
    TOV_FONT("Times New Roman", kBold, NimbusRoman_Bold_cff),
    TOV_FONT("Nimbus Roman", kBold, NimbusRoman_Bold_cff),
    TOV_FONT("Times", kBold | kItalic, NimbusRoman_BoldItalic_cff),
    TOV_FONT("Times Roman", kBold | kItalic, NimbusRoman_BoldItalic_cff),
    TOV_FONT("Times New Roman", kBold | kItalic, NimbusRoman_BoldItalic_cff),
    TOV_FONT("Nimbus Roman", kBold | kItalic, NimbusRoman_BoldItalic_cff),

    TOV_FONT("Symbol", kRegular, StandardSymbolsPS_cff),
    TOV_FONT("Standard Symbols PS", kRegular, StandardSymbolsPS_cff),
    TOV_FONT("ZapfDingbats", kRegular, Dingbats_cff),
    TOV_FONT("Dingbats", kRegular, Dingbats_cff),
};
#undef TOV_FONT

const unsigned char* ByFamily(int* size, const char* family, int style) {
  for (const BuiltinFont& f : kFonts) {
    if (f.style == style && fz_strcasecmp(f.family, family) == 0) {
      *size = static_cast<int>(f.end - f.start);
      return f.start;
    }
  }
  *size = 0;
  return nullptr;
}

// The standard names, exactly as the engine matches them.
struct Base14Name {
  const char* name;
  const char* family;
  int style;
};
const Base14Name kBase14[] = {
    {"Courier", "Courier", kRegular},
    {"Courier-Oblique", "Courier", kItalic},
    {"Courier-Bold", "Courier", kBold},
    {"Courier-BoldOblique", "Courier", kBold | kItalic},
    {"Helvetica", "Helvetica", kRegular},
    {"Helvetica-Oblique", "Helvetica", kItalic},
    {"Helvetica-Bold", "Helvetica", kBold},
    {"Helvetica-BoldOblique", "Helvetica", kBold | kItalic},
    {"Times-Roman", "Times", kRegular},
    {"Times-Italic", "Times", kItalic},
    {"Times-Bold", "Times", kBold},
    {"Times-BoldItalic", "Times", kBold | kItalic},
    {"Symbol", "Symbol", kRegular},
    {"ZapfDingbats", "ZapfDingbats", kRegular},
};

std::atomic<tov::engine::FallbackFontProvider> gProvider{nullptr};

const unsigned char* FromProvider(tov::engine::FallbackFontKind kind, int* size) {
  *size = 0;
  const tov::engine::FallbackFontProvider provider = gProvider.load(std::memory_order_acquire);
  if (provider == nullptr) return nullptr;
  size_t bytes = 0;
  const unsigned char* data = provider(kind, &bytes);
  if (data == nullptr || bytes == 0 || bytes > 0x7fffffff) return nullptr;
  *size = static_cast<int>(bytes);
  return data;
}

const unsigned char* Nothing(int* size, int* subfont) {
  *size = 0;
  if (subfont != nullptr) *subfont = 0;
  return nullptr;
}

}  // namespace

namespace tov::engine {

void SetFallbackFontProvider(FallbackFontProvider provider) noexcept {
  gProvider.store(provider, std::memory_order_release);
}

}  // namespace tov::engine

// The engine's lookups (declared by mupdf/fitz/font.h with C linkage).

const unsigned char* fz_lookup_base14_font(fz_context*, const char* name, int* size) {
  for (const Base14Name& b : kBase14) {
    if (std::strcmp(name, b.name) == 0) return ByFamily(size, b.family, b.style);
  }
  *size = 0;
  return nullptr;
}

const unsigned char* fz_lookup_builtin_font(fz_context*, const char* family, int is_bold, int is_italic,
                                            int* size) {
  return ByFamily(size, family, (is_bold ? kBold : 0) | (is_italic ? kItalic : 0));
}

const unsigned char* fz_lookup_cjk_font(fz_context*, int, int* size, int* subfont) {
  return Nothing(size, subfont);
}

const unsigned char* fz_lookup_cjk_font_by_language(fz_context*, const char*, int* size, int* subfont) {
  return Nothing(size, subfont);
}

int fz_lookup_cjk_ordering_by_language(const char* lang) {
  if (std::strcmp(lang, "zh-Hant") == 0 || std::strcmp(lang, "zh-TW") == 0 || std::strcmp(lang, "zh-HK") == 0)
    return FZ_ADOBE_CNS;
  if (std::strcmp(lang, "zh-Hans") == 0 || std::strcmp(lang, "zh-CN") == 0) return FZ_ADOBE_GB;
  if (std::strcmp(lang, "ja") == 0) return FZ_ADOBE_JAPAN;
  if (std::strcmp(lang, "ko") == 0) return FZ_ADOBE_KOREA;
  return -1;
}

const unsigned char* fz_lookup_noto_font(fz_context*, int, int, int* size, int* subfont) {
  return Nothing(size, subfont);
}

const unsigned char* fz_lookup_noto_math_font(fz_context*, int* size) {
  return FromProvider(tov::engine::FallbackFontKind::kMath, size);
}

const unsigned char* fz_lookup_noto_music_font(fz_context*, int* size) {
  return FromProvider(tov::engine::FallbackFontKind::kMusic, size);
}

const unsigned char* fz_lookup_noto_symbol1_font(fz_context*, int* size) {
  return FromProvider(tov::engine::FallbackFontKind::kSymbols, size);
}

const unsigned char* fz_lookup_noto_symbol2_font(fz_context*, int* size) {
  return FromProvider(tov::engine::FallbackFontKind::kSymbols2, size);
}

const unsigned char* fz_lookup_noto_emoji_font(fz_context*, int* size) {
  return FromProvider(tov::engine::FallbackFontKind::kEmoji, size);
}
