// DocumentLockScope: holds a document's document lock for a scope.
#ifndef TOVPDF_DOCUMENT_DOCUMENT_LOCK_SCOPE_H
#define TOVPDF_DOCUMENT_DOCUMENT_LOCK_SCOPE_H

#include "document/cpdf_document.h"

// Locks the document lock of `document` for the scope; nothing for a null
// document (a page whose load never started). The lock is recursive, so code
// that already holds it may take it again.
class DocumentLockScope {
 public:
  explicit DocumentLockScope(CpdfDocument* document) noexcept
      : lock_(document != nullptr ? &document->DocumentLock() : nullptr) {
    if (lock_ != nullptr) lock_->Lock();
  }
  ~DocumentLockScope() {
    if (lock_ != nullptr) lock_->Unlock();
  }
  DocumentLockScope(const DocumentLockScope&) = delete;
  DocumentLockScope& operator=(const DocumentLockScope&) = delete;

 private:
  cmmLock* lock_;
};

#endif
