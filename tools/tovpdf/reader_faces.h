// SPDX-License-Identifier: AGPL-3.0-or-later
// The reader extension's faces of a document and a page, for the commands
// that read outlines, labels, links, text and hits.
#ifndef TOVPDF_TOOLS_READER_FACES_H
#define TOVPDF_TOOLS_READER_FACES_H

#include <tovpdf/tovpdf_reader.h>

#include "tovpdf/host.h"
#include "tovpdf/json_output.h"

namespace cli {

Ref<ITovDocumentReader> DocumentReaderOrExit(ITovDocument* doc);
Ref<ITovPageReader> PageReaderOrExit(ITovPage* page);

// A link's or an outline item's target: {"page": N (from 1), "x": .., "y": ..}
// inside the document, {"uri": ".."} outside, null for none.
Json JsonTarget(const TovTarget& target, const tovchar_t* uri);
// The same as text: "page 3 (72, 90)", the URI, or "no target".
std::string TargetText(const TovTarget& target, const tovchar_t* uri);

}  // namespace cli

#endif
