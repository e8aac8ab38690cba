// SPDX-License-Identifier: AGPL-3.0-or-later
// The Linux form of the system's font files: fontconfig finds them, mmap
// reads them.
//
// A mapping instead of a read into the heap: a CJK collection is 20 MB or
// more and a device has little memory; a read-only file mapping costs pages
// only where glyphs are drawn from, and they can be dropped and read again.
// Mappings are kept for the process (few files: one per script or kind the
// documents need), so the engine's fonts can share their bytes without a
// copy and without telling the module when they go.
#if !defined(_WIN32)

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <new>
#include <string>

#include "platform/font_files.h"

namespace tov::platform {
namespace {

std::mutex gMutex;  // fontconfig's configuration and the mappings

struct Mapping {
  const unsigned char* data = nullptr;
  size_t size = 0;
};

std::map<std::string, Mapping>& Mappings() {
  static std::map<std::string, Mapping>* mappings = new std::map<std::string, Mapping>();  // never freed
  return *mappings;
}

// How well font answers request: 2 exactly (the language itself, or the
// family), 1 for the language of another territory (a Traditional Chinese
// font for Simplified Chinese text draws most of it) or for a font that has
// the request's sample character, 0 not at all.
int Fit(FcPattern* font, const FontRequest& request) {
  FcBool outline = FcFalse;
  if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) return 0;
  if (request.language != nullptr) {
    FcLangSet* langs = nullptr;
    if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) != FcResultMatch || langs == nullptr) return 0;
    switch (FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(request.language))) {
      case FcLangEqual: return 2;
      case FcLangDifferentTerritory: return 1;
      default: break;
    }
    FcCharSet* chars = nullptr;
    return request.sample != 0 && FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) == FcResultMatch &&
                   chars != nullptr && FcCharSetHasChar(chars, request.sample)
               ? 1
               : 0;
  }
  FcChar8* family = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
    if (FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>(request.family)) == 0) return 2;
  }
  return 0;
}

}  // namespace

bool FindFontFile(const FontRequest& request, FontFile* found) noexcept {
  if (found == nullptr || (request.language == nullptr) == (request.family == nullptr)) return false;
  try {
    std::lock_guard<std::mutex> hold(gMutex);
    if (!FcInit()) return false;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return false;
    if (request.language != nullptr) {
      FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(request.language));
      FcPatternAddString(pattern, FC_FAMILY,
                         reinterpret_cast<const FcChar8*>(request.serif ? "serif" : "sans-serif"));
    } else {
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family));
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    // Fonts in fontconfig's order of preference for the pattern; the first
    // that covers the language wins, one of another territory only when
    // none covers it exactly. (The single best match may well not cover it:
    // the generic family outweighs the language.)
    FcResult result = FcResultNoMatch;
    FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (fonts == nullptr) return false;
    FcPattern* best = nullptr;
    int bestFit = 0;
    for (int i = 0; i < fonts->nfont && bestFit < 2; ++i) {
      const int fit = Fit(fonts->fonts[i], request);
      if (fit > bestFit) {
        best = fonts->fonts[i];
        bestFit = fit;
      }
    }
    bool ok = false;
    FcChar8* file = nullptr;
    int index = 0;
    if (best != nullptr && FcPatternGetString(best, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
      if (FcPatternGetInteger(best, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
      found->path = reinterpret_cast<const char*>(file);
      found->index = index;
      ok = true;
    }
    FcFontSetDestroy(fonts);
    return ok;
  } catch (const std::exception&) {  // std::bad_alloc, std::system_error
    return false;
  }
}

const unsigned char* MapFontFile(const std::string& path, size_t* size) noexcept {
  if (size == nullptr) return nullptr;
  *size = 0;
  try {
    std::lock_guard<std::mutex> hold(gMutex);
    auto known = Mappings().find(path);
    if (known != Mappings().end()) {
      *size = known->second.size;
      return known->second.data;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    void* data = MAP_FAILED;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      data = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    }
    ::close(fd);
    if (data == MAP_FAILED) return nullptr;
    Mapping m{static_cast<const unsigned char*>(data), static_cast<size_t>(st.st_size)};
    Mappings().emplace(path, m);
    *size = m.size;
    return m.data;
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace tov::platform

#endif
