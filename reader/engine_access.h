// SPDX-License-Identifier: AGPL-3.0-or-later
// What the reader extension takes from the module's documents and pages:
// the engine context a document was opened with, its engine document and
// lock, a page's engine page and recorded contents. Kept in one place so that
// the rest of the extension does not depend on how documents and pages hold
// them.
#ifndef TOVPDF_READER_ENGINE_ACCESS_H
#define TOVPDF_READER_ENGINE_ACCESS_H

#include <mupdf/fitz.h>

#include "document/cpdf_document.h"
#include "engine/engine_handle.h"
#include "page/cpdf_page.h"

namespace tov::reader {

// A document's engine side: valid while the document lives.
struct DocumentSide {
  fz_context* ctx = nullptr;  // the host's engine context
  fz_document* doc = nullptr;
  cmmLock* lock = nullptr;
  int32_t pageCount = 0;
};
DocumentSide SideOf(CpdfDocument* document) noexcept;

// A page's engine side: valid while the page lives. doc and lock are those
// of the page's document.
struct PageSide {
  fz_context* ctx = nullptr;
  fz_colorspace* bgr = nullptr;
  fz_page* page = nullptr;
  fz_display_list* contents = nullptr;
  fz_rect bounds = {0, 0, 0, 0};
  int32_t index = -1;
  fz_document* doc = nullptr;
  cmmLock* lock = nullptr;
};
PageSide SideOf(CpdfPage* page) noexcept;

}  // namespace tov::reader

#endif
