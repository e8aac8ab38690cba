#include "reader/engine_access.h"

#include "module/tovpdf_module.h"

namespace tov::reader {

fz_context* HostContext() noexcept { return EngineContext(); }

fz_colorspace* BgrColorspace() noexcept {
  CTovpdfModule* module = CTovpdfModule::Instance();
  return module != nullptr ? module->Bgr() : nullptr;
}

DocumentSide SideOf(CpdfDocument* document) noexcept {
  DocumentSide side;
  if (document == nullptr) return side;
  side.doc = document->EngineDocument();
  side.lock = &document->DocumentLock();
  side.pageCount = document->GetPageCount();
  return side;
}

PageSide SideOf(CpdfPage* page) noexcept {
  PageSide side;
  if (page == nullptr) return side;
  side.page = page->EnginePage();
  side.contents = page->ContentsList();
  side.bounds = page->Bounds();
  side.index = page->PageIndex();
  side.document = page->Document();
  if (side.document != nullptr) {
    side.doc = side.document->EngineDocument();
    side.lock = &side.document->DocumentLock();
  }
  return side;
}

}  // namespace tov::reader
