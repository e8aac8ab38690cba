// What the engine's PDF writer changes in a document, and how the module
// undoes it or builds on it (MuPDF 1.21, source/pdf/pdf-write.c and
// pdf-xref.c).
//
// * A failed write leaves its marks: the incremental writer sets the
//   document's startxref to the offset of the cross-reference section it is
//   writing before that section is in the file, and it leaves xref_base and
//   disallow_new_increments set when an error stops it half-way. A retry
//   would then chain its update (/Prev) to its own section, which readers
//   take for a loop. So the fields are captured before a write and put
//   back when it fails: a retry writes exactly what the failed write would
//   have written, chained to the last update that reached the file.
// * After a successful write its section is retired (see RetireWrittenSection).
// * Objects that were made since the last save and that only a removed
//   annotation used are freed, not written (FreeUnsavedObjectsOf).
#ifndef TOVPDF_DOCUMENT_ENGINE_SAVE_STATE_H
#define TOVPDF_DOCUMENT_ENGINE_SAVE_STATE_H

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdint>

namespace tov::document {

struct EngineWriteState {
  int64_t startxref = 0;
  int64_t fileSize = 0;
  int xrefBase = 0;
  int disallowNewIncrements = 0;
  int repairAttempted = 0;
  int numIncrementalSections = 0;
};

// The fields of pdf that a write may change.
EngineWriteState CaptureWriteState(const pdf_document* pdf) noexcept;
// Puts them back after a failed write.
void RestoreWriteState(pdf_document* pdf, const EngineWriteState& state) noexcept;

// After a successful write: the written incremental section becomes an
// ordinary section, like one read from the file. Its entries keep their
// cached objects and stream buffers, so everything stays usable in memory;
// the next change makes a fresh incremental section (the engine's
// ensure_incremental_xref), into which the engine moves every object that
// is changed again (pdf_xref_ensure_incremental_object). So the next save
// writes exactly the objects changed since this one.
void RetireWrittenSection(pdf_document* pdf) noexcept;

// Frees the objects that annot (an annotation dictionary about to be
// deleted) reaches and that were made since the last save (object numbers
// from firstUnsaved on): the annotation itself, its appearance streams and
// whatever they alone use. The page (/P), a parent (/Parent), a pop-up
// (/Popup) and the annotation it replies to (/IRT) are not followed. A freed
// object's entry is emptied altogether (not marked free), so the next
// update holds nothing of it: no saved revision ever named it. Engine work.
// Call it before pdf_delete_annot unlinks the annotation.
//   returns: a list of the numbers to free (fz_free it), *count its length;
//            FreeObjects frees them once the annotation is unlinked.
int* UnsavedObjectsOf(fz_context* ctx, pdf_document* pdf, pdf_obj* annot, int firstUnsaved,
                      int* count);
void FreeObjects(fz_context* ctx, pdf_document* pdf, const int* numbers, int count);

}  // namespace tov::document

#endif
