// SPDX-License-Identifier: AGPL-3.0-or-later
// The annotation kinds that the module handles: their type codes (the values
// of ITovAnnot::GetType), the engine's annotation types that they mirror, the
// names that GetTypeName reports, and how colours cross the interfaces.
#ifndef TOVPDF_ANNOT_ANNOT_TYPES_H
#define TOVPDF_ANNOT_ANNOT_TYPES_H

#include <mupdf/pdf.h>

#include <cstdint>

#include "tovpdf/tovpdf.h"

// GetTypeName texts. All three text-markup kinds report "underline";
// callers tell kinds apart by GetType alone.
inline constexpr const char kInkTypeName[] = "ink";
inline constexpr const char kTextMarkupTypeName[] = "underline";

// The part of a GetType result that callers look at.
constexpr int32_t AnnotTypeCodeBits(int32_t typeResult) noexcept { return typeResult & 0xFF; }

// True for underline, strike-out and highlight.
constexpr bool IsTextMarkupTypeCode(int32_t code) noexcept {
  return code == TOV_ANNOT_UNDERLINE || code == TOV_ANNOT_STRIKEOUT || code == TOV_ANNOT_HIGHLIGHT;
}

// The engine's type for a type code; PDF_ANNOT_UNKNOWN for any other code.
enum pdf_annot_type EngineAnnotType(int32_t code) noexcept;

// The type code of an engine type; 0 for the kinds the module leaves alone.
int32_t AnnotTypeCode(enum pdf_annot_type type) noexcept;

// A colour component from the interfaces (0..255) as the engine's 0.0..1.0.
// Values outside 0..255 are passed on unchanged in scale.
inline float ColourComponentFromInt(int32_t value) noexcept {
  return static_cast<float>(value / 255.0);
}

// True for the colour counts the engine takes: 0 (no colour), 1 grey, 3 RGB,
// 4 CMYK. The engine refuses any other ("color must be 0, 1, 3 or 4
// components"); the module refuses it before it creates anything.
constexpr bool IsEngineColourCount(int32_t n) noexcept {
  return n == 0 || n == 1 || n == 3 || n == 4;
}

#endif
