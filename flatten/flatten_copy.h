// SPDX-License-Identifier: AGPL-3.0-or-later
// A flattened copy of a PDF: every annotation that is drawn (it has an
// appearance, or the engine can make one, and is neither hidden nor
// unviewable) becomes part of its page's contents, and is no longer an
// annotation, so that readers that ignore annotations show it too.
//
// The copy is made from the file, in an engine context and document of its
// own (the host's document and its file are not touched), and written whole
// to a temporary file beside the target, which takes the target's name only
// when it is complete. Each page's own contents are wrapped in q/Q so that
// whatever state they leave does not reach the appearances drawn after
// them; each appearance is drawn as a form XObject with the transform the
// engine draws it with (pdf_annot_transform), in the order of the page's
// annotations. Links and form fields stay as they are; a flattened note's
// pop-up window goes with it; hidden annotations stay.
#ifndef TOVPDF_FLATTEN_FLATTEN_COPY_H
#define TOVPDF_FLATTEN_FLATTEN_COPY_H

#include <cstdint>

namespace tov::flatten {

// Purpose: writes the flattened copy of the PDF at source to output.
// Params:  UTF-8 paths; output must not name source's file.
// Returns: the number of annotations flattened (0 or more), or
//          TOV_E_INVALIDARG (a null or empty path, the same file),
//          TOV_E_OPEN_FAILED (source cannot be read as a PDF),
//          TOV_E_NEEDS_PASSWORD, TOV_FAILED (the engine failed, memory ran
//          out anywhere, while opening too, or the copy could not be
//          written: output is then as it was, with nothing beside it).
int32_t WriteFlattenedCopy(const char* source, const char* output);

}  // namespace tov::flatten

#endif
