// SPDX-License-Identifier: AGPL-3.0-or-later
// The current time as a PDF date, for the dates of notes the notebook writes.
#ifndef TOVPDF_NOTEBOOK_PDF_NOW_H
#define TOVPDF_NOTEBOOK_PDF_NOW_H

#include <mupdf/pdf.h>

#include <chrono>
#include <string>

#include "engine/engine_call.h"

namespace tov::notebook {

// "D:YYYYMMDDHHmmSSZ" of now; empty when the engine fails. Throws
// std::bad_alloc.
inline std::string PdfDateNow(fz_context* ctx) {
  const int64_t now = static_cast<int64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
  char text[40] = {0};
  if (EngineTry(ctx, [&] { pdf_format_date(ctx, now, text, sizeof text); }) != 0) text[0] = 0;
  return text;
}

}  // namespace tov::notebook

#endif
