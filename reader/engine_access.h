// What the reader extension takes from the module's documents and pages:
// the engine context, a document's engine document and lock, a page's
// engine page, recorded contents and document. Kept in one place so that
// the rest of the extension does not depend on how documents and pages hold
// them.
#ifndef TOVPDF_READER_ENGINE_ACCESS_H
#define TOVPDF_READER_ENGINE_ACCESS_H

#include <mupdf/fitz.h>

#include "document/cpdf_document.h"
#include "page/cpdf_page.h"

namespace tov::reader {

// The module's engine context for the caller's thread (the host's); null
// when the engine cannot start.
fz_context* HostContext() noexcept;
// The module's BGR colour space (for bitmaps laid out as Render makes them).
fz_colorspace* BgrColorspace() noexcept;

// A document's engine side: valid while the document lives.
struct DocumentSide {
  fz_document* doc = nullptr;
  cmmLock* lock = nullptr;
  int32_t pageCount = 0;
};
DocumentSide SideOf(CpdfDocument* document) noexcept;

// A page's engine side: valid while the page lives. doc and lock are those
// of the page's document (null for a page whose load never got that far).
struct PageSide {
  fz_page* page = nullptr;
  fz_display_list* contents = nullptr;
  fz_rect bounds = {0, 0, 0, 0};
  int32_t index = -1;
  CpdfDocument* document = nullptr;
  fz_document* doc = nullptr;
  cmmLock* lock = nullptr;
};
PageSide SideOf(CpdfPage* page) noexcept;

// Holds a document lock (a null lock: nothing) for a scope.
class LockScope {
 public:
  explicit LockScope(cmmLock* lock) noexcept : lock_(lock) {
    if (lock_ != nullptr) lock_->Lock();
  }
  ~LockScope() {
    if (lock_ != nullptr) lock_->Unlock();
  }
  LockScope(const LockScope&) = delete;
  LockScope& operator=(const LockScope&) = delete;

 private:
  cmmLock* lock_;
};

}  // namespace tov::reader

#endif
