// SPDX-License-Identifier: AGPL-3.0-or-later
// What every annotation the module writes carries so that other readers can
// track it: a unique name (/NM), its creation and modification dates
// (/CreationDate, /M) and, once the host has named one, its author (/T).
//
// The author is one setting of the process (the host names the device's
// user once); the name is a random version-4 UUID, drawn anew for every
// annotation written, so two annotations never share one, and it stays with
// the annotation in the file for as long as the annotation is there.
#ifndef TOVPDF_ANNOT_NOTE_STAMP_H
#define TOVPDF_ANNOT_NOTE_STAMP_H

#include <mupdf/pdf.h>

#include <cstdint>
#include <string>

namespace tov::annot {

// What one new annotation is stamped with. Plain data once made: the engine
// work reads its buffers only.
struct NoteStamp {
  char name[40] = {0};  // the UUID, terminated
  int64_t now = 0;      // seconds since 1970 (UTC)
  std::string author;   // UTF-8; empty: no /T is written
};

// Sets the author of every annotation written from now on (UTF-8; empty:
// none). Safe to call from any thread. Throws std::bad_alloc.
void SetNoteAuthor(const std::string& author);
// The author set last (empty when none). Throws std::bad_alloc.
std::string NoteAuthor();

// A fresh name (a random version-4 UUID in its 36-character text form) into
// out, which holds at least 37 bytes.
void NewNoteName(char out[40]) noexcept;

// A stamp for an annotation written now: a fresh name, the current time and
// the author. Throws std::bad_alloc.
NoteStamp NewNoteStamp();

// Writes the stamp into annot: /NM, /CreationDate, /M and, with an author,
// /T. Engine work (inside EngineTry).
void ApplyNoteStamp(fz_context* ctx, pdf_annot* annot, const NoteStamp& stamp);

}  // namespace tov::annot

#endif
