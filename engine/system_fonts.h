// SPDX-License-Identifier: AGPL-3.0-or-later
// The system's fonts for what the engine has not built in: CJK fonts for
// text whose font is not in the file, fallbacks by script and for symbols.
#ifndef TOVPDF_ENGINE_SYSTEM_FONTS_H
#define TOVPDF_ENGINE_SYSTEM_FONTS_H

#include <mupdf/fitz.h>

namespace tov::engine {

// Purpose: lets a new engine context draw with the system's fonts where the
//          build has only the base-14 fonts built in: installs the engine's
//          system hooks for CJK and per-script fallback fonts (and the
//          symbol fallbacks' provider). With every font built in
//          (TOVPDF_ALL_BUILTIN_FONTS) it does nothing, and the engine draws
//          with its own fonts as it always did.
// Params:  ctx - a context made by fz_new_context (its clones share the hooks).
// Returns: nothing; a font that cannot be found later draws as the engine
//          draws a missing font.
void InstallSystemFonts(fz_context* ctx) noexcept;

}  // namespace tov::engine

#endif
