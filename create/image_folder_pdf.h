// SPDX-License-Identifier: AGPL-3.0-or-later
// Building a new PDF from a folder of pictures (the TovCreatePdf export).
#ifndef TOVPDF_CREATE_IMAGE_FOLDER_PDF_H
#define TOVPDF_CREATE_IMAGE_FOLDER_PDF_H

#include <cstddef>

#include "tovpdf/tovpdf.h"

namespace tov::create {

// What one export did (the export itself reports nothing to its host).
struct ImageFolderPdfResult {
  std::size_t candidates = 0;  // entries of the folder taken as pictures
  int pages = 0;               // pages added (pictures that could be read)
  bool saved = false;          // the file was written
};

// Writes a new PDF at outputPath with one page per picture of folder, oldest
// first. Null arguments do nothing, and so does a folder that gives no page
// (no picture, or none that can be read): an existing file at outputPath is
// left as it was. Engine errors stay inside: a picture that cannot be read
// adds no page, a save that fails writes nothing. Entries that are no
// regular file, or that change between the scan and their read, add no page
// (each with a message). Throws std::bad_alloc when memory runs out; nothing
// is written then.
ImageFolderPdfResult CreatePdfFromImageFolder(const tovchar_t* folder, const tovchar_t* outputPath);

}  // namespace tov::create

#endif
