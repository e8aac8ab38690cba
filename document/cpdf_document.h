// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfDocument: one open PDF file.
//
// Owns the engine document, the document lock around every use of it (the
// host's engine work and the background page-image export's), and the
// export itself (document/page_image_export.h), which it stops before the
// engine document goes.
#ifndef TOVPDF_DOCUMENT_CPDF_DOCUMENT_H
#define TOVPDF_DOCUMENT_CPDF_DOCUMENT_H

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <atomic>
#include <cstdint>

#include "document/file_tail.h"
#include "document/page_image_export.h"
#include "document/page_preparation.h"
#include "engine/engine_handle.h"
#include "engine/status.h"
#include "engine/engine_context.h"
#include "object/base_object.h"
#include "object/class_names.h"
#include "object/cmm_lock.h"
#include "object/holders.h"
#include "tovpdf/tovpdf.h"

class CpdfDocument : public cmmBaseObject<CpdfDocument, ITovDocument, &glszBNCpdfDocument> {
 public:
  // The document works with engine's context (the module's); engine
  // outlives it.
  explicit CpdfDocument(const tov::engine::EngineContext& engine);
  ~CpdfDocument() override;

  // Runs the open routine and turns its result into OpenDocument's: 0 when
  // the document is open, -1 otherwise (also when memory ran out).
  static int32_t OpenGuarded(CpdfDocument* document, const tovchar_t* path);
  // The same open with the reason of a refusal: 0, TOV_E_NEEDS_PASSWORD,
  // TOV_E_NO_PAGES, or TOV_E_OPEN_FAILED for every other failure. With a
  // password (UTF-8; null or "" for none), a document that needs one opens
  // with its user or its owner password, and one that does not is given it
  // as its owner password; a password that opens nothing gives
  // TOV_E_WRONG_PASSWORD. The password is used inside this call only: the
  // engine's copies of it on the stack are wiped before it returns.
  static int32_t OpenWithReason(CpdfDocument* document, const tovchar_t* path,
                                const char* passwordUtf8 = nullptr);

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
  fz_context* Context() const noexcept { return engine_.Context(); }
  fz_document* EngineDocument() const noexcept { return engineDoc_; }
  // The engine document's PDF view (null for a document that is not a PDF).
  pdf_document* Pdf() const noexcept;
  cmmLock& DocumentLock() noexcept { return documentLock_; }
  // What a page loaded from this document needs of it.
  tov::engine::EngineHandle Access() noexcept;
  bool IsModified() const noexcept { return modified_.load() != 0; }
  // Fault injection for the durability tests: every later save may append
  // at most `bytes` bytes (a write beyond stores what fits and fails, as
  // on a full disk); -1 lifts the limit.
  void SetSaveSizeLimitForTesting(int64_t bytes) noexcept { saveSizeLimitForTesting_ = bytes; }
  // The background page-image export (for the page operations, which
  // refuse while it runs and rename its images after them).
  tov::document::PageImageExport& PageImages() noexcept { return pageImages_; }
  // The pages made ready before the host turns to them (made from the
  // document's engine handle, Access, and its page count).
  tov::document::PagePreparation& Preparation() noexcept { return preparation_; }
  // Purpose: page index loaded for the module's own reading (the note
  //          summary): the page as LoadPage gives it, but a page made
  //          ready for the host's next turn stays ready for it (it is
  //          neither taken over nor waited for, and its preparation goes on).
  // Returns: one reference, or null as LoadPage. May throw std::bad_alloc.
  ITovPage* LoadPageForModule(int32_t index);
  // After the page operations changed the page tree (under the document
  // lock): the document has newCount pages, is modified, and every page
  // counts as edited (background work reads them from the host's engine
  // document, whose page order the file does not have yet).
  void PageTreeChanged(int32_t newCount) noexcept;
  // True from a change of the page tree until the next successful save.
  bool PageOrderUnsaved() const noexcept { return pageOrderUnsaved_.load() != 0; }

 private:
  // The open routine; 0 or one of the internal failure codes. A null
  // password refuses documents that need one.
  int32_t Open(const tovchar_t* path, const char* passwordUtf8);
  // Replaces a repaired engine document by the newest revision of the file
  // that the engine reads without repair, when there is one (a save cut
  // short leaves a torn update after the last complete one), or else by the
  // repaired reading of the file up to its last complete revision. True
  // (and *pageCount set) when it replaced it; *pageCount holds the pages of
  // the current reading on the way in (0 when it found none).
  bool OpenLastRevision(fz_context* ctx, int32_t* pageCount, const char* passwordUtf8);
  // Replaces the engine document by the reading of the file's first `end`
  // bytes (with the header the engine wants when header is set) when that
  // opens with pages, without repair when clean is set, and otherwise with
  // at least *pageCount pages. True (and *pageCount set) when it did.
  bool OpenView(fz_context* ctx, int64_t end, bool header, bool clean, int32_t* pageCount,
                const char* passwordUtf8);
  // Stage 2 of opening on the engine document: the page count, or why there
  // is none: kNeedsPassword, kWrongPassword, kNoPages, kNoMemory (also when
  // the engine ran short of memory while it counted, which it may read as
  // fewer pages or none) or kEngine.
  tov::engine::Result<int32_t> CountPages(fz_context* ctx, const char* passwordUtf8);
  // LoadPage and LoadPageForModule: takePrepared hands a page made ready
  // in the background over to the new page.
  ITovPage* LoadPageAs(int32_t index, bool takePrepared);
  const tov::engine::EngineContext& engine_;
  fz_document* engineDoc_ = nullptr;
  int32_t pageCount_ = 0;
  // The size that the target of the next save must have: the file's size at
  // opening, then the size that the last successful save left. A file of
  // another size does not end with this document's last update, and an
  // update appended to it would refer to objects it lacks.
  // Taken from the file itself (the engine leaves its own figure at 0 for
  // a file whose header it cannot read).
  int64_t savedFileSize_ = 0;
  // The bytes that end at savedFileSize_, as the document read them or its
  // last save wrote them: the target of a save must still hold them.
  tov::document::FileTail savedTail_;
  int64_t saveSizeLimitForTesting_ = -1;
  cmmDeletePtr<tovchar_t> widePath_;
  cmmDeletePtr<char> utf8Path_;
  std::atomic<uint8_t> modified_{0};
  std::atomic<uint8_t> pageOrderUnsaved_{0};
  // Pages whose annotations the module changed since opening.
  EditedPages editedPages_;

  cmmLock documentLock_;
  // The background page-image export: its prefix, record, run and workers.
  // Stopped first thing at teardown, while the engine document still exists.
  tov::document::PageImageExport pageImages_;
  // Stopped at teardown with the export, while the engine document exists.
  tov::document::PagePreparation preparation_;
};

#endif
