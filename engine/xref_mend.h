// SPDX-License-Identifier: AGPL-3.0-or-later
// Mending the cross-reference table after a failed growth.
//
// The engine's table growth of this version (pdf_resize_xref, under
// pdf_create_object and every object it adds) makes the section longer
// before it makes the document's index of sections (xref_index) longer; when
// that second step runs out of memory, the section has entries the index
// does not reach, and the next change of such an object number writes past
// the end of the index. MendGrownXref takes each section back to the index's
// length when the entries beyond it hold nothing, as those of a failed growth
// do. Call it after an engine step that may have added objects failed.
#ifndef TOVPDF_ENGINE_XREF_MEND_H
#define TOVPDF_ENGINE_XREF_MEND_H

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace tov::engine {

// Purpose: see the file's head. Allocates nothing.
void MendGrownXref(pdf_document* pdf) noexcept;

}  // namespace tov::engine

#endif
