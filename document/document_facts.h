// SPDX-License-Identifier: AGPL-3.0-or-later
// What a document information panel shows and the document's slots do not
// give: each page's rotation and boxes as the file writes them, and what the
// file's encryption permits (the TovGetPageBoxes and
// TovGetDocumentPermissions exports).
#ifndef TOVPDF_DOCUMENT_DOCUMENT_FACTS_H
#define TOVPDF_DOCUMENT_DOCUMENT_FACTS_H

#include <cstdint>

#include "document/cpdf_document.h"
#include "tovpdf/tovpdf.h"

namespace tov::document {

// The page's rotation and boxes, read from its page object (inherited
// entries included) under the document lock. 1 and *out filled; 0 for an
// index outside the document or an engine failure (*out untouched).
int32_t ReadPageBoxes(CpdfDocument* document, int32_t pageIndex, TovPageBoxes* out) noexcept;

// The TOV_PERMISSION_* bits the engine grants for the document.
int32_t ReadPermissions(CpdfDocument* document) noexcept;

}  // namespace tov::document

#endif
