// The module's two exports.
#include "create/image_folder_pdf.h"
#include "module/tovpdf_module.h"
#include "tovpdf/tovpdf.h"

extern "C" TOVPDF_EXPORT ITovModule* TOVPDF_CALL TovGetModule(void) {
  return CTovpdfModule::Instance();
}

extern "C" TOVPDF_EXPORT void TOVPDF_CALL TovCreatePdf(const tovchar_t* folder,
                                                       const tovchar_t* outputPath) {
  tov::create::CreatePdfFromImageFolder(folder, outputPath);
}
