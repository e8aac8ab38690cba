// SPDX-License-Identifier: AGPL-3.0-or-later
#include "module/tovpdf_module.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <cstring>
#include <mutex>
#include <new>

#include "document/cpdf_document.h"
#include "engine/boundary.h"
#include "platform/utf.h"

namespace {

std::atomic<CTovpdfModule*> gModule{nullptr};

const tovchar_t kFormatPdf[] = TOVPDF_TEXT("PDF");
const tovchar_t kFormatNone[] = TOVPDF_TEXT("");

// True when the path's text from its last "." on is exactly ".pdf". The search
// takes the whole path, so a "." only in a folder name fails.
bool HasPdfExtension(const tovchar_t* path) {
  const tovchar_t* dot = nullptr;
  for (const tovchar_t* p = path; *p != 0; ++p) {
    if (*p == TOVPDF_TEXT('.')) dot = p;
  }
  if (dot == nullptr) return false;
  static const tovchar_t kExt[] = TOVPDF_TEXT(".pdf");
  for (int i = 0; i < 5; ++i) {
    if (dot[i] != kExt[i]) return false;
  }
  return true;
}

// True when the file's first kPdfHeaderWindow bytes hold "%PDF-", where
// readers look for the header of a PDF (some files carry a few bytes
// before it). A file that cannot be read is none.
constexpr size_t kPdfHeaderWindow = 1024;
bool StartsLikePdf(const tovchar_t* path) {
  const std::string utf8 = tov::platform::Utf16ToUtf8(path);
  if (utf8.empty()) return false;
  std::FILE* f = std::fopen(utf8.c_str(), "rb");
  if (f == nullptr) return false;
  char head[kPdfHeaderWindow];
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  static const char kHeader[] = "%PDF-";
  return std::search(head, head + n, kHeader, kHeader + 5) != head + n;
}

}  // namespace

CTovpdfModule* CTovpdfModule::Instance() {
  CTovpdfModule* module = gModule.load(std::memory_order_acquire);
  if (module != nullptr) return module;

  // Two first calls on two threads must not make two modules: creation is
  // serialised, and the pointer is published only once the context exists.
  static std::mutex creation;
  std::lock_guard<std::mutex> guard(creation);
  module = gModule.load(std::memory_order_acquire);
  if (module != nullptr) return module;

  CTovpdfModule* fresh = NewObject<CTovpdfModule>();
  if (!fresh->engine_.Make()) {
    fresh->Release();  // heap-owned: destroyed
    return nullptr;
  }
  // The module lives until the process ends. A host that releases it too
  // often must not destroy the context every document depends on, so the
  // published singleton is not heap-owned: no Release destroys it.
  fresh->ClearHeapOwned();
  gModule.store(fresh, std::memory_order_release);
  return fresh;
}

int32_t CTovpdfModule::Reserved4() { return 1; }

const tovchar_t* CTovpdfModule::GetFormatName(int32_t variant) {
  return variant == 0 ? kFormatPdf : kFormatNone;
}

int32_t CTovpdfModule::OpenDocument(const tovchar_t* path, ITovDocument** out) try {
  if (path == nullptr || path[0] == 0 || out == nullptr) return TOV_E_INVALIDARG;
  if (!HasPdfExtension(path)) return TOV_FAILED;

  CpdfDocument* document = NewObject<CpdfDocument>(engine_);
  if (CpdfDocument::OpenGuarded(document, path) != 0) {
    document->Release();
    return TOV_FAILED;
  }
  *out = document;
  return TOV_OK;
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}

int32_t CTovpdfModule::OpenDocumentWithReason(const tovchar_t* path, ITovDocument** out,
                                              const char* passwordUtf8, bool anyName) try {
  if (path == nullptr || path[0] == 0 || out == nullptr) return TOV_E_INVALIDARG;
  if (!HasPdfExtension(path) && !(anyName && StartsLikePdf(path))) return TOV_E_OPEN_FAILED;

  CpdfDocument* document = NewObject<CpdfDocument>(engine_);
  const int32_t code = CpdfDocument::OpenWithReason(document, path, passwordUtf8);
  if (code != 0) {
    document->Release();
    return code;
  }
  *out = document;
  return TOV_OK;
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_E_OPEN_FAILED);
}
