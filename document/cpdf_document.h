// CpdfDocument: one open PDF file.
//
// Owns the engine document and the two locks that keep the host's engine work
// apart from the background page-image export: the document lock (around
// every use of the engine document) and the record lock (around the
// page-image record only). The two are never held one inside the other.
#ifndef TOVPDF_DOCUMENT_CPDF_DOCUMENT_H
#define TOVPDF_DOCUMENT_CPDF_DOCUMENT_H

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include "module/base_object.h"
#include "module/class_names.h"
#include "module/cmm_lock.h"
#include "module/holders.h"
#include "tovpdf/tovpdf.h"

namespace tov::document {
class ExportControl;
struct PageImageWorker;
}  // namespace tov::document

class CpdfDocument : public cmmBaseObject<CpdfDocument, ITovDocument, &glszBNCpdfDocument> {
 public:
  // Units of the export prefix, terminator included.
  static constexpr int kPrefixUnits = 260;

  CpdfDocument();
  ~CpdfDocument() override;

  // Runs the open routine and turns its result into OpenDocument's: 0 when
  // the document is open, -1 otherwise (also when memory ran out).
  static int32_t OpenGuarded(CpdfDocument* document, const tovchar_t* path);

  // The open routine with a password (UTF-8, null for none): 0 when the
  // document is open; otherwise TOV_E_OPEN_FAILED, TOV_E_NEEDS_PASSWORD (one
  // is needed and none or "" was given), TOV_E_WRONG_PASSWORD, TOV_E_NO_PAGES,
  // or TOV_FAILED (also when memory ran out). The password is used inside
  // this call only; the engine's copies on the stack are wiped before it
  // returns.
  static int32_t OpenWithPassword(CpdfDocument* document, const tovchar_t* path,
                                  const char* passwordUtf8);

  // ITovDocument
  int32_t RequestPageCount(PageCountCallback callback, intptr_t a, intptr_t b) override;
  int32_t StartPageImageExport(PageImageCallback callback, void* userData,
                               const tovchar_t* prefix) override;
  int32_t GetPageImagePrefix(tovchar_t* dst, int32_t size) override;
  int32_t GetMetadata(const char* key, char* buffer, int32_t size) override;
  int32_t Reserved8() override;
  int32_t GetPageCount() override;
  ITovPage* LoadRelativePage(ITovPage* page, int32_t offset) override;
  ITovPage* LoadPageAt(const PageLocation* location) override;
  ITovPage* LoadPage(int32_t index) override;
  int32_t GetPageImagePath(int32_t index, tovchar_t* dst, uint8_t* annotated) override;
  int32_t GetAnnotatedPageImageCount() override;
  int32_t Save(const tovchar_t* path) override;
  ITovPage* RetainPage(ITovPage* page) override;
  ITovPage* LoadPageAtOrFirst(const PageLocation* location) override;
  void Reserved18() override;
  void Reserved19() override;

  // For the module's pages, annotations and export.
  fz_document* EngineDocument() const noexcept { return engineDoc_; }
  // The engine document's PDF view (null for a document that is not a PDF).
  pdf_document* Pdf() const noexcept;
  cmmLock& DocumentLock() noexcept { return documentLock_; }
  void SetModified() noexcept { modified_.store(1); }
  bool IsModified() const noexcept { return modified_.load() != 0; }

 private:
  // The open routine; 0 or one of the internal failure codes. A null
  // password refuses documents that need one.
  int32_t Open(const tovchar_t* path, const char* passwordUtf8);
  // Stops a running page-image export and returns once no export worker can
  // touch this document any more. Returns at once when none runs.
  void StopPageImageExport() noexcept;

  // The page-image export's worker reaches the document's export state.
  friend struct tov::document::PageImageWorker;
  // The export prefix, copied under the record lock.
  void CopyExportPrefix(tovchar_t* dst) noexcept;

  fz_document* engineDoc_ = nullptr;
  int32_t pageCount_ = 0;
  // Object count of the newest cross-reference section at opening and after
  // every successful save.
  int32_t savedObjectCount_ = 0;
  // The size that the target of the next save must have: the file's size at
  // opening, then the size that the last successful save left. A file of
  // another size does not end with this document's last update, and an
  // update appended to it would refer to objects it lacks.
  int64_t savedFileSize_ = 0;
  cmmDeletePtr<tovchar_t> widePath_;
  cmmDeletePtr<char> utf8Path_;
  std::atomic<uint8_t> modified_{0};

  // --- background page-image export -------------------------------------
  // Shared with every export worker started on this document; it outlives
  // the document for workers that end after its teardown.
  std::shared_ptr<tov::document::ExportControl> exportControl_;
  // Guards pageImageRecord_ and exportPrefix_.
  cmmLock recordLock_;
  // Page index -> bit 0: an image exists; bit 1: it is the annotated variant.
  std::map<int32_t, uint8_t> pageImageRecord_;
  tovchar_t exportPrefix_[kPrefixUnits] = {};
  cmmLock documentLock_;
  std::atomic<uint8_t> runFlag_{0};
};

#endif
