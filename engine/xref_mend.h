// SPDX-License-Identifier: AGPL-3.0-or-later
// Mending the cross-reference table after an engine step that failed
// half-way (two faults of the engine of this version, both met when memory
// runs out).
//
// A failed growth. The engine's table growth (pdf_resize_xref, under
// pdf_create_object and every object it adds) makes the section longer
// before it makes the document's index of sections (xref_index) longer; when
// that second step runs out of memory, the section has entries the index
// does not reach, and the next change of such an object number writes past
// the end of the index. MendGrownXref takes each section back to the index's
// length when the entries beyond it hold nothing, as those of a failed growth
// do.
//
// A half-moved object. Before an object read from an older section is first
// changed, the engine moves it into the newest section
// (pdf_xref_ensure_incremental_object): it copies the old entry, object
// pointer and stream buffer included, into the new one, and only then gives
// the old entry a deep copy of the object and drops its buffer pointer. When
// that deep copy runs out of memory, both entries hold the one reference to
// the object (and to the buffer), and closing the document drops it twice
// (a page edit's first change of the root page-tree node met it).
// MendHalfMovedObjects gives the older entry a reference of its own.
//
// Call MendFailedChange after an engine step that may have added or changed
// objects failed; the document's close calls MendHalfMovedObjects for every
// change that failed elsewhere.
#ifndef TOVPDF_ENGINE_XREF_MEND_H
#define TOVPDF_ENGINE_XREF_MEND_H

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace tov::engine {

// Purpose: the failed growth (see the file's head). Allocates nothing.
void MendGrownXref(pdf_document* pdf) noexcept;

// Purpose: the half-moved objects (see the file's head). Each older entry
//          that shares its object with a newer section's entry of that
//          number gets a deep copy of it, as the engine meant (the version
//          before the change), or, when memory is short for that, none (a
//          section read from the file reads it again); a shared stream
//          buffer stays with the newer entry alone, as after the engine's
//          move. Raises nothing; a second call changes nothing.
// Params:  ctx - the document's context; pdf - may be null.
void MendHalfMovedObjects(fz_context* ctx, pdf_document* pdf) noexcept;

// Purpose: both mends, for the failure path of a change.
void MendFailedChange(fz_context* ctx, pdf_document* pdf) noexcept;

}  // namespace tov::engine

#endif
