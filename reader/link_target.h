// SPDX-License-Identifier: AGPL-3.0-or-later
// Where a link or an outline item leads, from the engine's link URI.
#ifndef TOVPDF_READER_LINK_TARGET_H
#define TOVPDF_READER_LINK_TARGET_H

#include <mupdf/fitz.h>

#include "tovpdf/tovpdf_reader.h"

namespace tov::reader {

// The target of uri (the engine's form: "#page=N&..." inside the document,
// anything else outside). A null uri: no target. *external is set when the
// target lies outside the document (the caller keeps the URI then).
// Engine work (resolving a page may read the page tree): raises engine errors.
TovTarget ResolveTarget(fz_context* ctx, fz_document* doc, const char* uri, bool* external);

}  // namespace tov::reader

#endif
