// SPDX-License-Identifier: AGPL-3.0-or-later
// Other programs' PDF engines as independent readers, run by Node.js from
// tests/peers (installed by scripts/install-deps): PDFium (Chrome's engine,
// the WebAssembly build of @hyzyla/pdfium) and pdf.js (pdfjs-dist, drawing
// onto @napi-rs/canvas).
#ifndef TOVPDF_TESTS_SUPPORT_PEER_READERS_H
#define TOVPDF_TESTS_SUPPORT_PEER_READERS_H

#include <nlohmann/json.hpp>

#include <string>

#include "tests/support/poppler.h"  // RgbImage

namespace tovtest {

// True when tests/peers' packages are installed (node can load them).
bool HavePeerReaders();

// The folder of the peer scripts (tests/peers of the source tree).
std::string PeerScriptsDir();

// Page `page` (0-based) of the PDF at `dpi`, annotations included, on
// white, drawn by PDFium / by pdf.js; an empty image when the reader fails.
RgbImage RenderWithPdfium(const std::string& pdfPath, int page, int dpi = 72);
RgbImage RenderWithPdfjs(const std::string& pdfPath, int page, int dpi = 72);

// What pdf.js's getAnnotations() reads of page `page` (0-based): an array
// of {subtype, rect, contents, author, nm, created, modified, color,
// opacity, hasAppearance, icon, popupRef, parentRect, textContent}
// (tests/peers/pdfjs_annots.mjs); a null value when pdf.js fails.
nlohmann::json PdfjsAnnotations(const std::string& pdfPath, int page);

// What PDFium reads of page `page`'s annotations through its annotation
// calls: an array of {subtype ("Ink", "Text", ...), rect, nm, author, contents,
// modified, created} (tests/peers/pdfium_annots.mjs); a null value when
// PDFium fails. (pdf.js's getAnnotations() gives no /NM: PDFium reads it.)
nlohmann::json PdfiumAnnotations(const std::string& pdfPath, int page);

}  // namespace tovtest

#endif
