// SPDX-License-Identifier: AGPL-3.0-or-later
#include "document/cpdf_document.h"

#include <new>
#include <vector>

#include "engine/boundary.h"
#include "engine/engine_allocator.h"
#include "engine/engine_call.h"
#include "engine/engine_messages.h"
#include "engine/file_stream.h"
#include "engine/host_calls.h"
#include "engine/incremental_save.h"
#include "engine/page_tree_count.h"
#include "engine/revision_ends.h"
#include "engine/xref_mend.h"
#include "object/holders.h"
#include "object/live_objects.h"
#include "object/strings.h"
#include "page/cpdf_page.h"
#include "page/render_threads.h"
#include "platform/debug_output.h"
#include "platform/secrets.h"
#include "tovpdf/tovpdf_reader.h"

namespace {

using tov::engine::Result;
using tov::engine::Status;
using tov::engine::StatusCode;

// A refusal of the file, told as an error message.
Status Refused(StatusCode code, const char* message) {
  tov::engine::ReportModuleMessage(TOV_MESSAGE_ERROR, message);
  return Status(code, message);
}

// The open routine's result for why the pages could not be counted.
int32_t OpenCodeOf(const Status& why) {
  switch (why.code()) {
    case StatusCode::kNeedsPassword:
      return TOV_E_NEEDS_PASSWORD;
    case StatusCode::kWrongPassword:
      return TOV_E_WRONG_PASSWORD;
    case StatusCode::kNoPages:
      return TOV_E_NO_PAGES;
    default:
      return TOV_FAILED;
  }
}

// The engine raises "try later" only while a file is still arriving
// (progressive loading). For a local file it never lasts; the bound only keeps
// a misbehaving stream from hanging the host.
constexpr int kMaxTryLater = 1000;

}  // namespace

CpdfDocument::CpdfDocument(const tov::engine::EngineContext& engine) : engine_(engine) {
  tov::live::Register(static_cast<ITovDocument*>(this), tov::live::Kind::kDocument);
}

tov::engine::EngineHandle CpdfDocument::Access() noexcept {
  return tov::engine::EngineHandle(engine_.Context(), engine_.Bgr(), engineDoc_, &documentLock_,
                                     &modified_, &editedPages_);
}

CpdfDocument::~CpdfDocument() {
  // First, while the document is whole: what the reader extension keeps for
  // it goes (a running search ends, with its end callback).
  tov::live::Unregister(static_cast<ITovDocument*>(this));
  // A running export ends (with its -1 callback) before the engine document
  // goes.
  pageImages_.Stop();
  // The pages made ready in the background go (their thread first).
  preparation_.Stop();
  if (engineDoc_ != nullptr) {
    fz_context* ctx = Context();
    if (ctx != nullptr) {
      // A change that ran out of memory half-way may have left an object
      // shared by two sections, which the drop would free twice.
      tov::engine::MendHalfMovedObjects(ctx, Pdf());
      fz_drop_document(ctx, engineDoc_);
    }
    engineDoc_ = nullptr;
  }
  // The render threads' glyph caches hold the fonts of the pages they drew.
  tov::page::RenderThreads::DropCachedGlyphs();
}

pdf_document* CpdfDocument::Pdf() const noexcept {
  if (engineDoc_ == nullptr) return nullptr;
  fz_context* ctx = Context();
  return ctx != nullptr ? pdf_specifics(ctx, engineDoc_) : nullptr;
}

int32_t CpdfDocument::OpenGuarded(CpdfDocument* document, const tovchar_t* path) {
  try {
    return document->Open(path, nullptr) < 0 ? TOV_FAILED : TOV_OK;
  } catch (const std::bad_alloc&) {
    tov::platform::DebugOutput(TOVPDF_TEXT("oepn file error"));
    return TOV_FAILED;
  }
}

int32_t CpdfDocument::OpenWithReason(CpdfDocument* document, const tovchar_t* path,
                                     const char* passwordUtf8) {
  int32_t code = TOV_E_OPEN_FAILED;
  try {
    code = document->Open(path, passwordUtf8);
  } catch (const std::bad_alloc&) {
    tov::platform::DebugOutput(TOVPDF_TEXT("oepn file error"));
  }
  if (code == 0 || code == TOV_E_NEEDS_PASSWORD || code == TOV_E_NO_PAGES || code == TOV_E_WRONG_PASSWORD)
    return code;
  return TOV_E_OPEN_FAILED;
}

int32_t CpdfDocument::Open(const tovchar_t* path, const char* passwordUtf8) {
  cmmAutoLock guard(documentLock_);
  fz_context* ctx = Context();
  if (ctx == nullptr) return TOV_E_OPEN_FAILED;

  widePath_.Assign(DupWide(path));
  utf8Path_.Assign(WideToMultiByte(widePath_.Get()));
  if (!utf8Path_) return TOV_E_OPEN_FAILED;
  const char* utf8Path = utf8Path_.Get();

  // Stage 1: open the file.
  // The file is read through the module's own stream (engine/file_stream.h),
  // whose seeks within its buffer cost no read; the engine document keeps its
  // own reference to it.
  fz_document* doc = nullptr;
  fz_stream* file = nullptr;
  int code = EngineTry(ctx, [&] {
    fz_set_use_document_css(ctx, 1);
    file = tov::engine::OpenFileStream(ctx, utf8Path);
    // Always as a PDF: the reader extension opens PDFs under any name (a
    // scan.png that holds a PDF is not a picture to the module). Everything
    // after this point (saving above all) needs the PDF view: refuse a file
    // the engine did not read as one.
    doc = fz_open_document_with_stream(ctx, "application/pdf", file);
    pdf_document* pdf = pdf_specifics(ctx, doc);
    if (!tov::engine::HasCrossReferenceSection(pdf)) EngineFail(ctx, "not a PDF document");
  }, [&] { fz_drop_stream(ctx, file); });
  engineDoc_ = doc;  // also on failure, so that teardown drops it
  if (code != 0) return TOV_E_OPEN_FAILED;

  // Stage 2: refuse documents that need a password or have no pages.
  Result<int32_t> counted = CountPages(ctx, passwordUtf8);
  // A file that the engine had to repair may end in a torn update (a save
  // cut short): then the revision before it is the document, also when the
  // repaired reading found no pages. (Not when memory ran out: the count
  // says nothing about the file then.)
  const StatusCode why = counted.status().code();
  if (why != StatusCode::kNeedsPassword && why != StatusCode::kWrongPassword && why != StatusCode::kNoMemory &&
      Pdf() != nullptr && tov::engine::WasRepaired(Pdf())) {
    int32_t shown = counted.ok() ? counted.value() : 0;
    if (OpenLastRevision(ctx, &shown, passwordUtf8)) counted = shown;
  }
  if (!counted.ok()) return OpenCodeOf(counted.status());
  const int32_t count = counted.value();
  pageCount_ = count;

  // What the next save builds on: the file's size from the file itself (the
  // engine's own figure is 0 when it could not read the header, and it
  // leaves out a torn tail).
  pdf_document* pdf = Pdf();
  tov::platform::FileHandle handle;
  if (pdf == nullptr || !tov::engine::FileOfStream(tov::engine::DocumentFile(pdf), &handle))
    return TOV_FAILED;
  const int64_t size = tov::platform::FileSizeOf(handle);
  if (size < 0 || !savedTail_.Take(handle, size)) return TOV_FAILED;
  savedFileSize_ = size;
  tov::engine::SetFileSizeIfUnknown(pdf, tov::engine::LengthOfStream(tov::engine::DocumentFile(pdf)));
  return 0;
}

Result<int32_t> CpdfDocument::CountPages(fz_context* ctx, const char* passwordUtf8) {
  fz_document* doc = engineDoc_;
  const bool withPassword = passwordUtf8 != nullptr && passwordUtf8[0] != 0;
  const tov::engine::ShortfallWatch memory;
  StatusCode refusal = StatusCode::kOk;
  int code = EngineTry(ctx, [&] {
    if (fz_needs_password(ctx, doc)) {
      if (!withPassword)
        refusal = StatusCode::kNeedsPassword;
      else if (fz_authenticate_password(ctx, doc, passwordUtf8) == 0)
        refusal = StatusCode::kWrongPassword;
    } else if (withPassword && pdf_specifics(ctx, doc) != nullptr && pdf_specifics(ctx, doc)->crypt != nullptr) {
      // It opens without one: the password may still be the owner's. A try
      // that fails leaves the engine without its keys, so the empty user
      // password that opened the file is given again.
      if (fz_authenticate_password(ctx, doc, passwordUtf8) == 0) fz_authenticate_password(ctx, doc, "");
    }
  });
  // The engine copied the password into buffers of its own stack frames,
  // which it does not clear.
  if (withPassword) tov::platform::WipeStackBelow();
  if (code != 0) return EngineStatus(code);
  // Each refusal names itself where the engine's errors go.
  if (refusal == StatusCode::kNeedsPassword) return Refused(refusal, "TOVERR_HAS_PASSWORD");
  if (refusal == StatusCode::kWrongPassword) return Refused(refusal, "wrong password");
  int32_t count = 0;
  for (int attempt = 0;; ++attempt) {
    code = EngineTry(ctx, [&] { count = fz_count_pages(ctx, doc); });
    if (code != FZ_ERROR_TRYLATER || attempt >= kMaxTryLater) break;
  }
  if (code != 0) return EngineStatus(code);
  if (memory.RanShort()) return Status(StatusCode::kNoMemory, "out of memory while counting the pages");
  if (count <= 0) return Refused(StatusCode::kNoPages, "TOVERR_EMPTY_CONTENT");
  // The root's /Count is the engine's whole idea of the page count: where
  // the tree holds fewer pages, take those (see engine/page_tree_count.h).
  count = tov::engine::CheckedPageCount(ctx, doc, count);
  if (memory.RanShort()) return Status(StatusCode::kNoMemory, "out of memory while counting the pages");
  if (count <= 0) return Status(StatusCode::kNoPages, "the page tree holds no page");
  return count;
}

bool CpdfDocument::OpenLastRevision(fz_context* ctx, int32_t* pageCount,
                                    const char* passwordUtf8) {
  pdf_document* pdf = Pdf();
  tov::platform::FileHandle handle;
  if (pdf == nullptr || !tov::engine::FileOfStream(tov::engine::DocumentFile(pdf), &handle))
    return false;
  const int64_t shown = tov::engine::LengthOfStream(tov::engine::DocumentFile(pdf));
  const int64_t size = tov::platform::FileSizeOf(handle);
  if (shown <= 0 || size <= 0) return false;
  // A cut-short save tears the last update only, so the revision wanted is
  // one of the last few ends (a "%%EOF" may also be stream data).
  constexpr size_t kRevisionsTried = 4;
  std::vector<int64_t> ends = tov::engine::RevisionEndsOf(handle, size, shown + 1, kRevisionsTried);
  // Whether bytes follow the newest complete revision (a torn update); the
  // reading of the whole file was that revision's reading otherwise.
  const bool tornTail = !ends.empty() && ends.front() < shown;
  if (!ends.empty() && ends.front() >= shown) ends.erase(ends.begin());
  // Newest first, each as it is and, when the header is damaged, with the
  // header the engine insists on (engine/file_stream.h); the whole file as
  // it is was read already.
  const bool headerDamaged = tov::engine::HeaderDamaged(handle);
  struct View {
    int64_t end;
    bool header;
  };
  std::vector<View> views;
  if (headerDamaged) views.push_back({shown, true});
  for (const int64_t end : ends) {
    views.push_back({end, false});
    if (headerDamaged) views.push_back({end, true});
  }
  for (const View& view : views)
    if (OpenView(ctx, view.end, view.header, true, pageCount, passwordUtf8)) return true;
  // No revision reads cleanly (the file was damaged before its last
  // complete update): when bytes follow that update, they belong to no
  // revision, and the engine's repair, which takes the last copy of every
  // object it finds, must not read a torn object there. The newest end is
  // read repaired instead of the whole file, unless that shows fewer pages
  // (an early "%%EOF", such as the first-page part of a linearized file,
  // is no revision of the whole document).
  return tornTail && OpenView(ctx, ends.front(), headerDamaged, false, pageCount, passwordUtf8);
}

bool CpdfDocument::OpenView(fz_context* ctx, int64_t end, bool header, bool clean,
                            int32_t* pageCount, const char* passwordUtf8) {
  fz_document* current = engineDoc_;
  const char* utf8Path = utf8Path_.Get();
  fz_document* candidate = nullptr;
  fz_stream* file = nullptr;
  EngineTry(ctx, [&] {
    file = tov::engine::OpenFileStream(ctx, utf8Path, end, header);
    candidate = fz_open_document_with_stream(ctx, "application/pdf", file);
  }, [&] { fz_drop_stream(ctx, file); });
  if (candidate == nullptr) return false;
  engineDoc_ = candidate;
  const Result<int32_t> counted = CountPages(ctx, passwordUtf8);
  const int32_t count = counted.ok() ? counted.value() : 0;
  bool taken = counted.ok() && Pdf() != nullptr;
  if (taken && clean) taken = !tov::engine::WasRepaired(Pdf());
  if (taken && !clean) taken = count >= *pageCount;
  if (!taken) {
    engineDoc_ = current;
    fz_drop_document(ctx, candidate);
    return false;
  }
  fz_drop_document(ctx, current);
  *pageCount = count;
  return true;
}

int32_t CpdfDocument::RequestPageCount(PageCountCallback callback, intptr_t a, intptr_t b) {
  if (callback != nullptr) callback(-1, pageCount_, a, b);
  return 1;
}

int32_t CpdfDocument::GetMetadata(const char* key, char* buffer, int32_t size) try {
  cmmAutoLock guard(documentLock_);
  if (buffer != nullptr && size > 0) buffer[0] = 0;
  if (engineDoc_ == nullptr || key == nullptr) return -1;
  fz_context* ctx = Context();
  if (ctx == nullptr) return -1;
  // The engine writes through the buffer whenever its size is above 0: hand
  // it no buffer at all unless there is one with room.
  char* dst = (buffer != nullptr && size > 0) ? buffer : nullptr;
  const int dstSize = dst != nullptr ? size : 0;
  fz_document* doc = engineDoc_;
  int result = -1;
  if (EngineTry(ctx, [&] { result = fz_lookup_metadata(ctx, doc, key, dst, dstSize); }) != 0)
    return -1;
  return result;
} catch (...) {
  return tov::engine::AtBoundary(__func__, -1);
}

int32_t CpdfDocument::Reserved8() { return 0; }

int32_t CpdfDocument::GetPageCount() { return pageCount_; }

void CpdfDocument::PageTreeChanged(int32_t newCount) noexcept {
  pageCount_ = newCount;
  pageOrderUnsaved_.store(1);
  editedPages_.Note(-1);
  modified_.store(1);
}

ITovPage* CpdfDocument::LoadRelativePage(ITovPage* page, int32_t offset) try {
  if (page == nullptr) return nullptr;
  const int64_t index = static_cast<int64_t>(page->GetPageIndex()) + offset;
  if (index < 0 || index >= pageCount_) return nullptr;
  return LoadPage(static_cast<int32_t>(index));
} catch (...) {
  return tov::engine::AtBoundary(__func__, nullptr);
}

ITovPage* CpdfDocument::LoadPageAt(const PageLocation* location) try {
  if (location == nullptr) return nullptr;
  return LoadPage(location->pageIndex);
} catch (...) {
  return tov::engine::AtBoundary(__func__, nullptr);
}

ITovPage* CpdfDocument::LoadPage(int32_t index) try {
  return LoadPageAs(index, true);
} catch (...) {
  return tov::engine::AtBoundary(__func__, nullptr);
}

ITovPage* CpdfDocument::LoadPageForModule(int32_t index) { return LoadPageAs(index, false); }

ITovPage* CpdfDocument::LoadPageAs(int32_t index, bool takePrepared) {
  // The engine refuses an index outside the document as well; asking it
  // first only costs a lookup that is known to fail.
  if (index < 0 || index >= pageCount_) return nullptr;
  cmmReleasePtr<CpdfPage> page(NewObject<CpdfPage>(Access(), index));
  // The host's page turn takes a page made ready in the background over
  // (waiting for work on it that is under way); the preparation gives way
  // to the rest of the call. The module's own loads leave it for the host.
  tov::page::PreparedPage prepared;
  const bool isPrepared = takePrepared && preparation_.Take(index, &prepared);
  const tov::engine::HostCallScope hostCall;
  if ((isPrepared ? page->LoadPrepared(&prepared) : page->Load()) < 0) {
    if (prepared.page != nullptr) {
      cmmAutoLock guard(documentLock_);
      prepared.Drop(Context());
    }
    return nullptr;  // the holder destroys the page
  }
  return page.Detach();
}

ITovPage* CpdfDocument::RetainPage(ITovPage* page) {
  if (page != nullptr) page->AddRef();
  return page;
}

ITovPage* CpdfDocument::LoadPageAtOrFirst(const PageLocation* location) try {
  if (location != nullptr) return LoadPageAt(location);
  const PageLocation first = {};
  return LoadPageAt(&first);
} catch (...) {
  return tov::engine::AtBoundary(__func__, nullptr);
}

int32_t CpdfDocument::StartPageImageExport(PageImageCallback callback, void* userData,
                                           const tovchar_t* prefix) try {
  return pageImages_.Start(Access(), pageCount_, callback, userData, prefix);
} catch (...) {
  return tov::engine::AtBoundary(__func__, 0);
}

int32_t CpdfDocument::GetPageImagePrefix(tovchar_t* dst, int32_t size) try {
  return pageImages_.GetPrefix(dst, size);
} catch (...) {
  return tov::engine::AtBoundary(__func__, 0);
}

int32_t CpdfDocument::GetPageImagePath(int32_t index, tovchar_t* dst, uint8_t* annotated) try {
  return pageImages_.GetPath(index, dst, annotated);
} catch (...) {
  return tov::engine::AtBoundary(__func__, 0);
}

int32_t CpdfDocument::GetAnnotatedPageImageCount() try {
  return pageImages_.GetAnnotatedCount();
} catch (...) {
  return tov::engine::AtBoundary(__func__, 0);
}

void CpdfDocument::Reserved18() {}
void CpdfDocument::Reserved19() {}
