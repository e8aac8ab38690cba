// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/system_fonts.h"

#include <mupdf/ucdn.h>

#include <cstring>

#include "platform/font_files.h"

#if !defined(TOVPDF_ALL_BUILTIN_FONTS)
#include "engine/base14_fonts.h"
#endif

namespace tov::engine {
namespace {

#if !defined(TOVPDF_ALL_BUILTIN_FONTS)

// Fontconfig's language of each CJK ordering, and a character of it.
struct OrderingLanguage {
  const char* language;
  char32_t sample;
};
OrderingLanguage LanguageOfOrdering(int ordering) {
  switch (ordering) {
    case FZ_ADOBE_JAPAN: return {"ja", 0x3042};
    case FZ_ADOBE_KOREA: return {"ko", 0xAC00};
    case FZ_ADOBE_GB: return {"zh-cn", 0x4E2D};
    case FZ_ADOBE_CNS: return {"zh-tw", 0x4E2D};
    default: return {nullptr, 0};
  }
}

// A language written in each script, for fontconfig to find a font that
// covers the script. Scripts not listed get no fallback.
struct ScriptLanguage {
  int script;
  const char* language;
  char32_t sample;  // for the CJK scripts, whose fonts seldom cover a whole language
};
const ScriptLanguage kScripts[] = {
    {UCDN_SCRIPT_LATIN, "en", 0},       {UCDN_SCRIPT_GREEK, "el", 0},      {UCDN_SCRIPT_CYRILLIC, "ru", 0},
    {UCDN_SCRIPT_ARMENIAN, "hy", 0},    {UCDN_SCRIPT_HEBREW, "he", 0},     {UCDN_SCRIPT_ARABIC, "ar", 0},
    {UCDN_SCRIPT_SYRIAC, "syr", 0},     {UCDN_SCRIPT_THAANA, "dv", 0},     {UCDN_SCRIPT_DEVANAGARI, "hi", 0},
    {UCDN_SCRIPT_BENGALI, "bn", 0},     {UCDN_SCRIPT_GURMUKHI, "pa", 0},   {UCDN_SCRIPT_GUJARATI, "gu", 0},
    {UCDN_SCRIPT_ORIYA, "or", 0},       {UCDN_SCRIPT_TAMIL, "ta", 0},      {UCDN_SCRIPT_TELUGU, "te", 0},
    {UCDN_SCRIPT_KANNADA, "kn", 0},     {UCDN_SCRIPT_MALAYALAM, "ml", 0},  {UCDN_SCRIPT_SINHALA, "si", 0},
    {UCDN_SCRIPT_THAI, "th", 0},        {UCDN_SCRIPT_LAO, "lo", 0},        {UCDN_SCRIPT_TIBETAN, "bo", 0},
    {UCDN_SCRIPT_MYANMAR, "my", 0},     {UCDN_SCRIPT_GEORGIAN, "ka", 0},   {UCDN_SCRIPT_HANGUL, "ko", 0xAC00},
    {UCDN_SCRIPT_ETHIOPIC, "am", 0},    {UCDN_SCRIPT_CHEROKEE, "chr", 0},  {UCDN_SCRIPT_KHMER, "km", 0},
    {UCDN_SCRIPT_MONGOLIAN, "mn-cn", 0}, {UCDN_SCRIPT_HIRAGANA, "ja", 0x3042},  {UCDN_SCRIPT_KATAKANA, "ja", 0x30A2},
    {UCDN_SCRIPT_BOPOMOFO, "zh-tw", 0x3105},
};

ScriptLanguage FallbackLanguage(int script, int language) {
  if (script == UCDN_SCRIPT_HAN) {
    switch (language) {
      case FZ_LANG_ja: return {script, "ja", 0x65E5};
      case FZ_LANG_ko: return {script, "ko", 0x97D3};
      case FZ_LANG_zh_Hant: return {script, "zh-tw", 0x4E2D};
      default: return {script, "zh-cn", 0x4E2D};
    }
  }
  if (script == UCDN_SCRIPT_ARABIC && (language == FZ_LANG_ur || language == FZ_LANG_urd)) return {script, "ur", 0};
  for (const ScriptLanguage& s : kScripts) {
    if (s.script == script) return s;
  }
  return {script, nullptr, 0};
}

// The bytes of a system font file that satisfies request (its mapping,
// shared for the process), or null.
const unsigned char* FileFor(const tov::platform::FontRequest& request, int* size, int* index) noexcept {
  tov::platform::FontFile file;
  if (!tov::platform::FindFontFile(request, &file)) return nullptr;
  size_t bytes = 0;
  const unsigned char* data = tov::platform::MapFontFile(file.path, &bytes);
  if (data == nullptr || bytes > 0x7fffffff) return nullptr;
  *size = static_cast<int>(bytes);
  *index = file.index;
  return data;
}

// A font of a system file, sharing the file's mapping (no copy). The engine
// may throw from here (a file it cannot read as a font); it catches that
// around every hook, and nothing here has a destructor to skip.
fz_font* FontOf(fz_context* ctx, const tov::platform::FontRequest& request) {
  int size = 0;
  int index = 0;
  const unsigned char* data = FileFor(request, &size, &index);
  if (data == nullptr) return nullptr;
  return fz_new_font_from_memory(ctx, nullptr, data, size, index, 0);
}

fz_font* LoadCjkFont(fz_context* ctx, const char*, int ordering, int serif) {
  tov::platform::FontRequest request;
  const OrderingLanguage language = LanguageOfOrdering(ordering);
  request.language = language.language;
  request.sample = language.sample;
  request.serif = serif != 0;
  if (request.language == nullptr) return nullptr;
  fz_font* font = FontOf(ctx, request);
  // A serif face is only a preference: a sans face draws the text too.
  if (font == nullptr && request.serif) {
    request.serif = false;
    font = FontOf(ctx, request);
  }
  return font;
}

fz_font* LoadFallbackFont(fz_context* ctx, int script, int language, int serif, int bold, int italic) {
  tov::platform::FontRequest request;
  const ScriptLanguage found = FallbackLanguage(script, language);
  request.language = found.language;
  request.sample = found.sample;
  if (request.language == nullptr) return nullptr;
  request.serif = serif != 0;
  request.bold = bold != 0;
  request.italic = italic != 0;
  return FontOf(ctx, request);
}

// Families of the symbol fallbacks (Debian's fonts-noto-core has the first
// four; a monochrome Noto Emoji only when one is installed by hand).
const unsigned char* ProvideFallback(FallbackFontKind kind, size_t* size) {
  const char* family = nullptr;
  switch (kind) {
    case FallbackFontKind::kSymbols: family = "Noto Sans Symbols"; break;
    case FallbackFontKind::kSymbols2: family = "Noto Sans Symbols2"; break;
    case FallbackFontKind::kMath: family = "Noto Sans Math"; break;
    case FallbackFontKind::kMusic: family = "Noto Music"; break;
    case FallbackFontKind::kEmoji: family = "Noto Emoji"; break;
  }
  tov::platform::FontRequest request;
  request.family = family;
  tov::platform::FontFile file;
  // A collection's first face only: the engine's lookup has no face index.
  if (family == nullptr || !tov::platform::FindFontFile(request, &file) || file.index != 0) return nullptr;
  return tov::platform::MapFontFile(file.path, size);
}

#endif

}  // namespace

void InstallSystemFonts(fz_context* ctx) noexcept {
#if defined(TOVPDF_ALL_BUILTIN_FONTS)
  (void)ctx;
#else
  if (ctx == nullptr) return;
  // Fonts by name stay the engine's: a font the file names but does not
  // carry is drawn with the built-in face that stands in for it, as before,
  // whatever the system has installed.
  fz_install_load_system_font_funcs(ctx, nullptr, LoadCjkFont, LoadFallbackFont);
  SetFallbackFontProvider(ProvideFallback);
#endif
}

}  // namespace tov::engine
