// SPDX-License-Identifier: AGPL-3.0-or-later
#include "module/cpdf_reader.h"

#include <new>

#include "engine/boundary.h"
#include "module/tovpdf_module.h"
#include "platform/secrets.h"
#include "reader/reader_faces.h"

CpdfReader* CpdfReader::Instance() {
  // The module comes first because the reader keeps its pointer for good; a null one returns
  // before the static is created, so a later call can try again.
  CTovpdfModule* module = CTovpdfModule::Instance();
  if (module == nullptr) return nullptr;
  // Not heap-owned: no Release destroys it.
  static CpdfReader* reader = new CpdfReader(module);
  return reader;
}

int32_t CpdfReader::GetVersion() { return 1; }

int32_t CpdfReader::OpenDocument(const tovchar_t* path, const tovchar_t* password, ITovDocument** out) {
  try {
    // Must stay in scope until the open returns, since the call below borrows its buffer.
    const tov::platform::SecretUtf8 secret(password);
    // True admits names without ".pdf": "X.PDF" opens if "%PDF-" lies within its first 1024 bytes.
    return module_->OpenDocumentWithReason(path, out, secret.Get(), true);
  } catch (...) {
    return tov::engine::AtBoundary(__func__, TOV_E_OPEN_FAILED);
  }
}

ITovDocumentReader* CpdfReader::GetDocumentReader(ITovDocument* document) {
  try {
    return tov::reader::DocumentReaderOf(document);
  } catch (...) {
    return tov::engine::AtBoundary(__func__, nullptr);
  }
}

ITovPageReader* CpdfReader::GetPageReader(ITovPage* page) {
  try {
    return tov::reader::PageReaderOf(page);
  } catch (...) {
    return tov::engine::AtBoundary(__func__, nullptr);
  }
}
