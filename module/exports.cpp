// The module's exports.
#include "create/image_folder_pdf.h"
#include "document/cpdf_document.h"
#include "document/document_facts.h"
#include "engine/engine_messages.h"
#include "module/tovpdf_module.h"
#include "tovpdf/tovpdf.h"

extern "C" TOVPDF_EXPORT ITovModule* TOVPDF_CALL TovGetModule(void) {
  return CTovpdfModule::Instance();
}

extern "C" TOVPDF_EXPORT void TOVPDF_CALL TovCreatePdf(const tovchar_t* folder,
                                                       const tovchar_t* outputPath) {
  tov::create::CreatePdfFromImageFolder(folder, outputPath);
}

extern "C" TOVPDF_EXPORT int32_t TOVPDF_CALL TovOpenDocumentWithReason(const tovchar_t* path,
                                                                       ITovDocument** out) {
  CTovpdfModule* module = CTovpdfModule::Instance();
  if (module == nullptr) return TOV_E_OPEN_FAILED;
  return module->OpenDocumentWithReason(path, out);
}

extern "C" TOVPDF_EXPORT void TOVPDF_CALL TovSetMessageCallback(TovMessageCallback callback,
                                                                 void* userData) {
  tov::engine::SetHostMessageCallback(callback, userData);
}

namespace {

// The document as the module's own object, or null for one it did not make
// (its class name is the module's very string only for the module's own).
CpdfDocument* ModuleDocument(ITovDocument* document) {
  if (document == nullptr || !document->IsClass(glszBNCpdfDocument)) return nullptr;
  return static_cast<CpdfDocument*>(document);
}

}  // namespace

extern "C" TOVPDF_EXPORT int32_t TOVPDF_CALL TovGetPageBoxes(ITovDocument* document, int32_t pageIndex,
                                                             TovPageBoxes* out) {
  return tov::document::ReadPageBoxes(ModuleDocument(document), pageIndex, out);
}

extern "C" TOVPDF_EXPORT int32_t TOVPDF_CALL TovGetDocumentPermissions(ITovDocument* document) {
  return tov::document::ReadPermissions(ModuleDocument(document));
}
