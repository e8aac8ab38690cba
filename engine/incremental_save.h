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
// 2. The engine refuses incremental writes while repair_attempted is set: on
//    a file it repaired when opening, and also after a lazily loaded broken
//    object made it repair later. A repaired file's own cross-reference data
//    is wrong, and the repair forgot where it started (startxref is 0), so an
//    ordinary update would chain (/Prev) to nothing valid and list only the
//    changed objects: readers would have to reconstruct the file. So the
//    first save after a repair writes every object again
//    (PrepareCompleteUpdate), giving a complete cross-reference section,
//    chained to the file's own last section when that is at least parseable;
//    then the flag is cleared. Later saves are ordinary updates.
// 3. The writer compares the document's file with the target over the whole
//    size at opening, 256 bytes at a time: most of a save's time on a large
//    file. When the target is the very file the document reads, it can only
//    compare the file with itself, so that is skipped: for the length of the
//    write the engine is told that the file it compares has no bytes
//    (HideFileFromComparison, file_size 0; RestoreFileSize right after;
//    nothing else of the writer reads it).
#ifndef TOVPDF_ENGINE_INCREMENTAL_SAVE_H
#define TOVPDF_ENGINE_INCREMENTAL_SAVE_H

#include <mupdf/pdf.h>

#include <cstdint>

namespace tov::engine {

// True when the engine document has a cross-reference section to update (a
// PDF the engine opened as one).
bool HasCrossReferenceSection(const pdf_document* pdf) noexcept;

// Objects of the newest cross-reference section.
int32_t NewestSectionObjectCount(const pdf_document* pdf) noexcept;

// The file the engine document reads (borrowed) and its size at opening.
fz_stream* DocumentFile(const pdf_document* pdf) noexcept;
int64_t DocumentFileSize(const pdf_document* pdf) noexcept;

// True when the engine repaired the file (when opening it or later), so that
// it refuses an ordinary incremental write.
bool WasRepaired(const pdf_document* pdf) noexcept;

// For the first save after a repair (see 2. above): moves every object into
// the pending section, so that the next update is complete, finds the file's
// own last cross-reference section to chain it to, and clears the repair
// mark. Engine work (raises the engine's errors).
void PrepareCompleteUpdate(fz_context* ctx, pdf_document* pdf);

// For a write onto the document's own file (see 3. above): hides the file's
// size from the writer's comparison and returns it, for RestoreFileSize.
int64_t HideFileFromComparison(pdf_document* pdf) noexcept;
void RestoreFileSize(pdf_document* pdf, int64_t size) noexcept;

// After a successful write (see 1. above): the written section becomes an
// ordinary one, so the next save appends only what changes after this one.
void RetireWrittenSection(pdf_document* pdf) noexcept;

}  // namespace tov::engine

#endif
