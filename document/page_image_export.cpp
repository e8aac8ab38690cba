// The background page-image export of CpdfDocument.
#include "document/cpdf_document.h"
#include "module/strings.h"

int32_t CpdfDocument::StartPageImageExport(PageImageCallback /*callback*/, void* /*userData*/,
                                           const tovchar_t* /*prefix*/) {
  // The export is not built yet.
  return 1;
}

int32_t CpdfDocument::GetPageImagePrefix(tovchar_t* dst, int32_t size) {
  if (dst == nullptr) return 0;
  CopyWideBounded(dst, size, exportPrefix_);
  return 1;
}

int32_t CpdfDocument::GetPageImagePath(int32_t /*index*/, tovchar_t* /*dst*/,
                                       uint8_t* /*annotated*/) {
  return 0;
}

int32_t CpdfDocument::GetAnnotatedPageImageCount() {
  cmmAutoLock guard(recordLock_);
  int32_t count = 0;
  for (const auto& entry : pageImageRecord_)
    if ((entry.second & 2) != 0) ++count;
  return count;
}

void CpdfDocument::StopPageImageExport() noexcept {
  // No worker is ever started yet, so none can touch the document.
  runFlag_.store(0);
}
