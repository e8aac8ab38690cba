// CpdfDocument::Save: appending the document's changes to its file.
#include "document/cpdf_document.h"

int32_t CpdfDocument::Save(const tovchar_t* /*path*/) {
  // Saving is not built yet: with nothing changed there is nothing to write.
  return IsModified() ? 0 : 1;
}
