// Holds the document lock of a page's document for a scope.
//
// The engine objects of a page (its engine page, the fonts and resources its
// contents use) belong to the engine document, which the background
// page-image export works on from its own thread under this lock.
#ifndef TOVPDF_TEXT_PAGE_DOCUMENT_LOCK_H
#define TOVPDF_TEXT_PAGE_DOCUMENT_LOCK_H

#include "document/cpdf_document.h"
#include "module/cmm_lock.h"
#include "page/cpdf_page.h"

class PageDocumentLock {
 public:
  // Nothing is locked for a null page or a page without a document (one whose
  // load never started: it has no engine objects either).
  explicit PageDocumentLock(const CpdfPage* page) noexcept
      : lock_(page != nullptr && page->Document() != nullptr ? &page->Document()->DocumentLock()
                                                             : nullptr) {
    if (lock_ != nullptr) lock_->Lock();
  }
  ~PageDocumentLock() {
    if (lock_ != nullptr) lock_->Unlock();
  }
  PageDocumentLock(const PageDocumentLock&) = delete;
  PageDocumentLock& operator=(const PageDocumentLock&) = delete;

 private:
  cmmLock* lock_;
};

#endif
