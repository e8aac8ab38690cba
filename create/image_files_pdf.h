// SPDX-License-Identifier: AGPL-3.0-or-later
// Building a new PDF from a list of picture files, in the order given (the
// TovCreatePdfFromFiles export).
#ifndef TOVPDF_CREATE_IMAGE_FILES_PDF_H
#define TOVPDF_CREATE_IMAGE_FILES_PDF_H

#include <cstdint>

#include "tovpdf/tovpdf.h"

namespace tov::create {

// Writes a new PDF at outputPath with one page per file of files[0..count)
// that can be read as a picture, in that order; see TovCreatePdfFromFiles in
// tovpdf.h for the flags, pageOfFile and the results. Never throws: engine
// errors, a file that cannot be read and a lack of memory all become
// results.
int32_t CreatePdfFromImageFiles(const tovchar_t* const* files, int32_t count, const tovchar_t* outputPath,
                                uint32_t flags, int32_t* pageOfFile) noexcept;

}  // namespace tov::create

#endif
