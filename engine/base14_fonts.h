// SPDX-License-Identifier: AGPL-3.0-or-later
// The engine's built-in fonts when only the base-14 fonts are built in
// (engine/base14_fonts.cpp): the provider of the fallback fonts that the
// engine has no system hook for.
#ifndef TOVPDF_ENGINE_BASE14_FONTS_H
#define TOVPDF_ENGINE_BASE14_FONTS_H

#include <cstddef>

namespace tov::engine {

// The fallback fonts the engine asks for by kind when a character is in
// none of a text's fonts (annotation and form text it lays out itself).
enum class FallbackFontKind { kSymbols, kSymbols2, kMath, kMusic, kEmoji };

// Returns the bytes of a font file of that kind, which must stay readable
// and unchanged for the rest of the process, and sets *size; or null when
// there is none. Called from any thread.
using FallbackFontProvider = const unsigned char* (*)(FallbackFontKind kind, size_t* size);

// Purpose: registers the provider of the fallback fonts for every engine
//          context of the process (the last one registered wins).
// Params:  provider - the function, or null for none.
// Returns: nothing.
void SetFallbackFontProvider(FallbackFontProvider provider) noexcept;

}  // namespace tov::engine

#endif
