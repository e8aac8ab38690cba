// SPDX-License-Identifier: AGPL-3.0-or-later
// The properties of an annotation that readers track besides its drawing:
// name (/NM), author (/T), contents, dates and opacity. Read from any
// annotation, and written back onto one the module has just made, so that a
// stroke rewritten by an edit (or an undo) keeps what its annotation carried.
#ifndef TOVPDF_ANNOT_NOTE_PROPERTIES_H
#define TOVPDF_ANNOT_NOTE_PROPERTIES_H

#include <mupdf/pdf.h>

#include <cstdint>
#include <string>

namespace tov::annot {

struct NoteProperties {
  std::string name;      // /NM, UTF-8; empty when the annotation has none
  std::string author;    // /T, UTF-8
  std::string contents;  // /Contents, UTF-8
  std::string created;   // /CreationDate as the file writes it (a PDF date), or empty
  std::string modified;  // /M as the file writes it, or empty
  float strokeOpacity = 1.0f;  // /CA
  float fillOpacity = 1.0f;    // /ca
  bool hasStrokeOpacity = false;
  bool hasFillOpacity = false;
  // A highlighter stroke: its appearance multiplies at strokeOpacity
  // (annot/multiply_appearance.h).
  bool multiply = false;
};

// Reads the properties of annot: the engine work keeps to the engine's own
// strings, which are copied out after it. False when the engine failed or
// memory ran out. The caller holds the document lock.
bool ReadNoteProperties(fz_context* ctx, pdf_annot* annot, NoteProperties* out) noexcept;

// Writes the properties onto annot: every key that props has (an empty
// string or an opacity it lacks removes the key), and asks for the
// appearance again when an opacity is set or removed. Engine work (inside
// EngineTry).
void WriteNoteProperties(fz_context* ctx, pdf_annot* annot, const NoteProperties& props);

}  // namespace tov::annot

#endif
