// SPDX-License-Identifier: AGPL-3.0-or-later
// Reading a document's outline (table of contents) from its PDF objects.
//
// The engine's own outline loader (fz_load_outline) repairs an outline whose
// /Parent, /Prev or /Last entries disagree with its /First and /Next chain by
// writing the corrected entries into the document, which the module's next
// save would then append to the user's file. A reader must not change the
// book by looking at it, so the outline is read here: the /First and /Next
// chain (what every reader follows), titles as text strings, /Dest or the
// /A action as the engine's link URI and its target resolved as the engine
// resolves it (named destinations looked up in both places a file may keep
// them), /Count > 0 for an item shown open. The walk visits each
// outline dictionary at most once (a chain that loops is cut where it
// closes) and stops at kMaxOutlineDepth levels and kMaxOutlineItems items.
#ifndef TOVPDF_READER_OUTLINE_READER_H
#define TOVPDF_READER_OUTLINE_READER_H

#include <mupdf/fitz.h>

#include <vector>

#include "reader/cpdf_outline.h"

namespace tov::reader {

constexpr int kMaxOutlineDepth = 256;
constexpr int kMaxOutlineItems = 1 << 20;

// The outline of doc in reading order (see TovOutlineItem). True when it
// could be read (also when there is none); false when the engine failed
// before the first item. Items that fail on their own are left out with
// their children. The caller holds the document lock. Throws std::bad_alloc.
bool ReadOutline(fz_context* ctx, fz_document* doc, std::vector<OutlineEntry>* out);

}  // namespace tov::reader

#endif
