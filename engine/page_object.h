// SPDX-License-Identifier: AGPL-3.0-or-later
// Making a new page object.
//
// The engine's pdf_add_page of this version drops the page dictionary twice
// when adding it as an object fails (the cross-reference table cannot grow
// for want of memory): pdf_add_object_drop has dropped it already, and its
// own clean-up drops it again. AddPageObject makes the same object with
// clean-up that drops each thing once.
#ifndef TOVPDF_ENGINE_PAGE_OBJECT_H
#define TOVPDF_ENGINE_PAGE_OBJECT_H

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace tov::engine {

// Purpose: adds a page object to pdf (not to its page tree): /Type /Page,
//          /MediaBox mediabox, /Rotate rotate, /Resources (resources when
//          it is an indirect object, added as an object when it is a
//          dictionary, else an empty dictionary) and /Contents (a stream of
//          contents, none when contents is null or empty), as pdf_add_page.
// Returns: a reference to the new object, which the caller drops. Raises the
//          engine's error (from inside an engine try only); then nothing the
//          call made is left but unused object numbers.
pdf_obj* AddPageObject(fz_context* ctx, pdf_document* pdf, fz_rect mediabox, int rotate, pdf_obj* resources,
                       fz_buffer* contents);

}  // namespace tov::engine

#endif
