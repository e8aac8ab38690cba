// SPDX-License-Identifier: AGPL-3.0-or-later
// One incremental update written from the engine document's incremental
// section alone: the objects changed since the last save, then their
// cross-reference section (a table, or a cross-reference stream when the
// document uses them) chained to the last update by /Prev.
//
// It writes what the engine's incremental writer (pdf_write_document with
// do_incremental, do_compress; MuPDF 1.21 pdf-write.c) writes for such a
// document, byte for byte but for the new second half of /ID, which both
// draw at random: each changed object in ascending number as "N G obj",
// tight syntax, a stream's raw data deflated when it has no filter yet (or
// only a leading hex filter, which is decoded first; XML metadata and JPX
// pictures stay as they are), an object removed or unwritable (an object stream, a
// cross-reference stream) as a free entry of generation 65535, and the
// engine's fields that its writer sets (startxref, the section's end, the
// cross-reference kind). What it leaves out is what makes the engine's
// writer cost more the more objects the document has, changed or not: its
// six tables of the whole document (use, offsets, generations, renumbering)
// and its passes over every object number, each looking the number up
// through every cross-reference section. Here only the incremental
// section's own entries are read, once.
//
// It covers what a reader's annotations change: an unencrypted document
// with one incremental section and no signature waiting to be written
// (CanWriteUpdate); anything else goes to the engine's writer.
#ifndef TOVPDF_ENGINE_UPDATE_WRITER_H
#define TOVPDF_ENGINE_UPDATE_WRITER_H

#include <mupdf/pdf.h>

namespace tov::engine {

// Purpose: whether WriteUpdate writes this document's next update.
// Returns: true for an unencrypted document that is not being read at an
//          earlier revision, with at most one incremental section and no
//          signature waiting to be written.
bool CanWriteUpdate(fz_context* ctx, pdf_document* pdf) noexcept;

// Purpose: appends the document's changes to out as one incremental update,
//          as the engine's incremental writer does (see above). Nothing is
//          written when nothing changed (no incremental section).
// Params:  out - positioned anywhere; the update goes after its end, and
//          every offset written is out's position (the file's).
// Throws:  engine errors (inside an engine try), e.g. an object that cannot
//          be read or a write that fails; the engine fields are then as a
//          failed engine write leaves them (see incremental_save.h).
void WriteUpdate(fz_context* ctx, pdf_document* pdf, fz_output* out);

}  // namespace tov::engine

#endif
