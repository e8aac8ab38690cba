// SPDX-License-Identifier: AGPL-3.0-or-later
#include "annot/annot_types.h"

// Translates between the module's type codes and the engine's enum. The two switches are inverses
// for the four handled kinds, so a kind added to one needs its counterpart in the other.
enum pdf_annot_type EngineAnnotType(int32_t code) noexcept {
  switch (code) {
    case TOV_ANNOT_INK:
      return PDF_ANNOT_INK;
    case TOV_ANNOT_UNDERLINE:
      return PDF_ANNOT_UNDERLINE;
    case TOV_ANNOT_STRIKEOUT:
      return PDF_ANNOT_STRIKE_OUT;
    case TOV_ANNOT_HIGHLIGHT:
      return PDF_ANNOT_HIGHLIGHT;
    default:
      return PDF_ANNOT_UNKNOWN;
  }
}

int32_t AnnotTypeCode(enum pdf_annot_type type) noexcept {
  switch (type) {
    case PDF_ANNOT_INK:
      return TOV_ANNOT_INK;
    case PDF_ANNOT_UNDERLINE:
      return TOV_ANNOT_UNDERLINE;
    case PDF_ANNOT_STRIKE_OUT:
      return TOV_ANNOT_STRIKEOUT;
    case PDF_ANNOT_HIGHLIGHT:
      return TOV_ANNOT_HIGHLIGHT;
    default:
      // Unhandled engine types share this result, so the original type cannot be recovered.
      return 0;
  }
}
