// The module's exports.
#include "create/image_folder_pdf.h"
#include "module/tovpdf_module.h"
#include "reader/cpdf_reader.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_reader.h"

extern "C" TOVPDF_EXPORT ITovModule* TOVPDF_CALL TovGetModule(void) {
  return CTovpdfModule::Instance();
}

extern "C" TOVPDF_EXPORT void TOVPDF_CALL TovCreatePdf(const tovchar_t* folder,
                                                       const tovchar_t* outputPath) {
  tov::create::CreatePdfFromImageFolder(folder, outputPath);
}

extern "C" TOVPDF_EXPORT ITovReader* TOVPDF_CALL TovGetReader(void) { return CpdfReader::Instance(); }
