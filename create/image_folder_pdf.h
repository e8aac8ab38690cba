// Building a new PDF from a folder of pictures (the TovCreatePdf export).
#ifndef TOVPDF_CREATE_IMAGE_FOLDER_PDF_H
#define TOVPDF_CREATE_IMAGE_FOLDER_PDF_H

#include "tovpdf/tovpdf.h"

namespace tov::create {

void CreatePdfFromImageFolder(const tovchar_t* folder, const tovchar_t* outputPath);

}  // namespace tov::create

#endif
