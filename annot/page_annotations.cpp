#include "annot/page_annotations.h"

#include "page/cpdf_page.h"

namespace tov::annot {

bool LoadPageAnnotations(CpdfPage* page, CpdfDocument* doc, fz_page* enginePage) {
  page->SetDocument(doc);
  page->SetEnginePage(enginePage);
  // The annotation objects are not made yet: the page shows its own contents
  // only, and its annotation list stays empty.
  return true;
}

}  // namespace tov::annot
