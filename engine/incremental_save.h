// SPDX-License-Identifier: AGPL-3.0-or-later
// The engine-document fields that opening and saving read and set.
//
// How an incremental save works with MuPDF 1.21 (its pdf_save_document /
// pdf_write_document in source/pdf/pdf-write.c and the section bookkeeping in
// pdf-xref.c), and why these functions exist:
//
// 1. Changes live in one "incremental" cross-reference section, the newest
//    (xref_sections[0], num_incremental_sections == 1); the engine makes it
//    on the first change. Its incremental writer first checks that the output
//    starts with the document's original bytes and then truncates the output
//    to the original size, and writes every incremental section again. Left
//    alone, a second save would cut the file back to its size at opening and
//    rewrite the first update. Two measures give one plain append of what
//    changed since the last save instead:
//    * the writer gets an append-only output (append_only_output.h) on which
//      truncation does nothing and no existing byte can be written, and
//    * after a successful save the written section is retired
//      (RetireWrittenSection): setting num_incremental_sections to 0 turns
//      it into an ordinary section, like one read from the file. Its entries
//      keep their cached objects and stream buffers, so everything stays
//      usable in memory; the next change makes a fresh incremental section
//      (ensure_incremental_xref), into which the engine moves every object
//      that is changed again (pdf_xref_ensure_incremental_object). So the
//      next save writes exactly the objects changed since this one: new
//      objects once, an old object again whenever it changed again.
//    The writer itself sets doc->startxref to the update's cross-reference
//    offset, so the next update's /Prev links to this one.
// 2. A failed write leaves marks in the document: the incremental writer
//    sets startxref to the offset of the section it is writing before that
//    section is in the file (writexref), and an error half-way leaves
//    xref_base and disallow_new_increments set (do_pdf_save_document). A
//    retry would then chain its update (/Prev) to its own section, which
//    readers take for a loop. So the fields are captured before a write and
//    put back when it fails (CaptureWriteState, RestoreWriteState): a retry
//    writes what the failed write would have, chained to the last update
//    that reached the file.
// 3. The engine refuses incremental writes while repair_attempted is set: on
//    a file it repaired when opening (no revision of it reads cleanly, see
//    revision_ends.h), and also after a lazily loaded broken object made it
//    repair later. Such a file's own cross-reference data is wrong, so an
//    update chained (/Prev) to it, or holding only changed objects, leaves
//    readers to reconstruct the file again on every open; and one that
//    copies objects into the update while its stream data stays at the old
//    offsets pairs dictionaries with the wrong bytes. So the first save
//    after a repair appends the whole document as the engine reads it: the
//    engine's full writer (do_incremental 0) through the same append-only
//    output writes every object with its stream data and one
//    cross-reference table of every object, without /Prev, each offset
//    counted from the file's start (the output's position is the file's).
//    Readers take that section whole. FinishWholeWrite then points the
//    document at it and clears the repair mark: later saves are ordinary
//    updates chained to it.
// 4. The writer compares the document's file with the target over the whole
//    size at opening, 256 bytes at a time: most of a save's time on a large
//    file. The module compares a target that is not the document's own file
//    itself (faster, and over what the last save left), so the engine's
//    comparison is skipped: for the length of the write the engine is told
//    that the file it compares has no bytes (HideFileFromComparison,
//    file_size 0; RestoreFileSize right after; nothing else of the writer
//    reads it). The full writer of 3. makes no comparison at all.
// 5. The engine leaves file_size at 0 when it cannot read the file's
//    "%PDF-" header (it repairs at once, before it reads the size); the
//    module takes the size from the file itself (SetFileSizeIfUnknown).
#ifndef TOVPDF_ENGINE_INCREMENTAL_SAVE_H
#define TOVPDF_ENGINE_INCREMENTAL_SAVE_H

#include <mupdf/pdf.h>

#include <cstdint>

namespace tov::engine {

// True when the engine document has a cross-reference section to update (a
// PDF the engine opened as one).
bool HasCrossReferenceSection(const pdf_document* pdf) noexcept;

// The file the engine document reads (borrowed) and its size at opening.
fz_stream* DocumentFile(const pdf_document* pdf) noexcept;
int64_t DocumentFileSize(const pdf_document* pdf) noexcept;
// Sets the size the engine keeps for the file when it has none (see 5.).
void SetFileSizeIfUnknown(pdf_document* pdf, int64_t size) noexcept;

// True when the engine repaired the file (when opening it or later), so that
// it refuses an ordinary incremental write and the document is written
// whole (see 3. above).
bool WasRepaired(const pdf_document* pdf) noexcept;

// The fields a write may change (see 2. above).
struct WriteState {
  int64_t startxref = 0;
  int64_t fileSize = 0;
  int xrefBase = 0;
  int disallowNewIncrements = 0;
  int repairAttempted = 0;
  int numIncrementalSections = 0;
};
WriteState CaptureWriteState(const pdf_document* pdf) noexcept;
// Puts them back after a failed write.
void RestoreWriteState(pdf_document* pdf, const WriteState& state) noexcept;

// After a successful whole write (see 3. above) whose cross-reference
// table starts at xrefOffset: later updates chain to it, and the document
// no longer counts as repaired.
void FinishWholeWrite(pdf_document* pdf, int64_t xrefOffset) noexcept;

// For an incremental write (see 4. above): hides the file's size from the
// writer's comparison and returns it, for RestoreFileSize.
int64_t HideFileFromComparison(pdf_document* pdf) noexcept;
void RestoreFileSize(pdf_document* pdf, int64_t size) noexcept;

// After a successful write (see 1. above): the written section becomes an
// ordinary one, so the next save appends only what changes after this one.
void RetireWrittenSection(pdf_document* pdf) noexcept;

}  // namespace tov::engine

#endif
