#include "document/cpdf_document.h"

#include <new>

#include "document/export_control.h"
#include "document/file_stream.h"
#include "module/engine_call.h"
#include "module/holders.h"
#include "module/live_objects.h"
#include "module/strings.h"
#include "module/tovpdf_module.h"
#include "page/cpdf_page.h"
#include "platform/debug_output.h"
#include "platform/secrets.h"
#include "tovpdf/tovpdf_reader.h"

namespace {

// The open routine's internal error codes for the two refusals.
constexpr int kErrorHasPassword = 100;
constexpr int kErrorEmptyContent = 101;
constexpr int kErrorWrongPassword = 102;

// The engine raises "try later" only while a file is still arriving
// (progressive loading). For a local file it never lasts; the bound only keeps
// a misbehaving stream from hanging the host.
constexpr int kMaxTryLater = 1000;

}  // namespace

CpdfDocument::CpdfDocument() : exportControl_(std::make_shared<tov::document::ExportControl>()) {
  tov::live::Register(static_cast<ITovDocument*>(this), tov::live::Kind::kDocument);
}

CpdfDocument::~CpdfDocument() {
  // First, while the document is whole: extension state (a running search)
  // stops and lets go of it.
  tov::live::Unregister(static_cast<ITovDocument*>(this));
  StopPageImageExport();
  if (engineDoc_ != nullptr) {
    fz_context* ctx = EngineContext();
    if (ctx != nullptr) fz_drop_document(ctx, engineDoc_);
    engineDoc_ = nullptr;
  }
  cmmAutoLock guard(recordLock_);
  pageImageRecord_.clear();
}

pdf_document* CpdfDocument::Pdf() const noexcept {
  if (engineDoc_ == nullptr) return nullptr;
  fz_context* ctx = EngineContext();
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

int32_t CpdfDocument::OpenWithPassword(CpdfDocument* document, const tovchar_t* path,
                                       const char* passwordUtf8) {
  try {
    return document->Open(path, passwordUtf8);
  } catch (const std::bad_alloc&) {
    return TOV_FAILED;
  }
}

int32_t CpdfDocument::Open(const tovchar_t* path, const char* passwordUtf8) {
  cmmAutoLock guard(documentLock_);
  fz_context* ctx = EngineContext();
  if (ctx == nullptr) return TOV_E_OPEN_FAILED;

  widePath_.Assign(DupWide(path));
  utf8Path_.Assign(WideToMultiByte(widePath_.Get(), TOV_CP_UTF8));
  if (!utf8Path_) return TOV_E_OPEN_FAILED;
  const char* utf8Path = utf8Path_.Get();

  // Stage 1: open the file and note its newest cross-reference section.
  // The file is read through the module's own stream (document/file_stream.h),
  // whose seeks within its buffer cost no read; the engine document keeps its
  // own reference to it.
  fz_document* doc = nullptr;
  fz_stream* file = nullptr;
  int32_t savedCount = 0;
  int64_t fileSize = 0;
  int code = EngineTry(ctx, [&] {
    fz_set_use_document_css(ctx, 1);
    file = tov::document::OpenFileStream(ctx, utf8Path);
    doc = fz_open_document_with_stream(ctx, utf8Path, file);
    // The engine picks its handler by content as well as by name, so a file
    // called .pdf may open as something else. Everything after this point
    // (saving above all) needs the PDF view: refuse such a file.
    pdf_document* pdf = pdf_specifics(ctx, doc);
    if (pdf == nullptr || pdf->xref_sections == nullptr || pdf->num_xref_sections < 1)
      EngineFail(ctx, "not a PDF document");
    savedCount = pdf->xref_sections[0].num_objects;
    fileSize = pdf->file_size;
  }, [&] { fz_drop_stream(ctx, file); });
  engineDoc_ = doc;  // also on failure, so that teardown drops it
  if (code != 0) return TOV_E_OPEN_FAILED;
  savedObjectCount_ = savedCount;
  savedFileSize_ = fileSize;

  // Stage 2: refuse documents that need a password (unless one is given
  // that opens them) or have no pages.
  const bool withPassword = passwordUtf8 != nullptr && passwordUtf8[0] != 0;
  code = EngineTry(ctx, [&] {
    if (fz_needs_password(ctx, doc)) {
      if (!withPassword) EngineFailWithCode(ctx, kErrorHasPassword, "TOVERR_HAS_PASSWORD");
      if (fz_authenticate_password(ctx, doc, passwordUtf8) == 0)
        EngineFailWithCode(ctx, kErrorWrongPassword, "wrong password");
    } else if (withPassword && pdf_specifics(ctx, doc)->crypt != nullptr) {
      // Opens without one: the password can still be the owner's. A failed
      // try leaves the engine without its keys, so the empty user password
      // that opened the file is given again.
      if (fz_authenticate_password(ctx, doc, passwordUtf8) == 0) fz_authenticate_password(ctx, doc, "");
    }
  });
  // The engine copied the password into buffers of its stack frames.
  if (withPassword) tov::platform::WipeStackBelow();
  int32_t count = 0;
  for (int attempt = 0; code == 0; ++attempt) {
    code = EngineTry(ctx, [&] {
      count = fz_count_pages(ctx, doc);
      if (count <= 0) EngineFailWithCode(ctx, kErrorEmptyContent, "TOVERR_EMPTY_CONTENT");
    });
    if (code != FZ_ERROR_TRYLATER || attempt >= kMaxTryLater) break;
    code = 0;
  }
  switch (code) {
    case 0:
      pageCount_ = count;
      return 0;
    case kErrorHasPassword:
      return TOV_E_NEEDS_PASSWORD;
    case kErrorWrongPassword:
      return TOV_E_WRONG_PASSWORD;
    case kErrorEmptyContent:
      return TOV_E_NO_PAGES;
    default:
      return TOV_FAILED;
  }
}

int32_t CpdfDocument::RequestPageCount(PageCountCallback callback, intptr_t a, intptr_t b) {
  if (callback != nullptr) callback(-1, pageCount_, a, b);
  return 1;
}

int32_t CpdfDocument::GetMetadata(const char* key, char* buffer, int32_t size) {
  cmmAutoLock guard(documentLock_);
  if (buffer != nullptr && size > 0) buffer[0] = 0;
  if (engineDoc_ == nullptr || key == nullptr) return -1;
  fz_context* ctx = EngineContext();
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
}

int32_t CpdfDocument::Reserved8() { return 0; }

int32_t CpdfDocument::GetPageCount() { return pageCount_; }

ITovPage* CpdfDocument::LoadRelativePage(ITovPage* page, int32_t offset) {
  if (page == nullptr) return nullptr;
  const int64_t index = static_cast<int64_t>(page->GetPageIndex()) + offset;
  if (index < 0 || index >= pageCount_) return nullptr;
  return LoadPage(static_cast<int32_t>(index));
}

ITovPage* CpdfDocument::LoadPageAt(const PageLocation* location) {
  if (location == nullptr) return nullptr;
  return LoadPage(location->pageIndex);
}

ITovPage* CpdfDocument::LoadPage(int32_t index) {
  // The engine refuses an index outside the document as well; asking it
  // first only costs a lookup that is known to fail.
  if (index < 0 || index >= pageCount_) return nullptr;
  cmmReleasePtr<CpdfPage> page(NewObject<CpdfPage>(index));
  if (page->Load(this) < 0) return nullptr;  // the holder destroys the page
  return page.Detach();
}

ITovPage* CpdfDocument::RetainPage(ITovPage* page) {
  if (page != nullptr) page->AddRef();
  return page;
}

ITovPage* CpdfDocument::LoadPageAtOrFirst(const PageLocation* location) {
  if (location != nullptr) return LoadPageAt(location);
  const PageLocation first = {};
  return LoadPageAt(&first);
}

void CpdfDocument::Reserved18() {}
void CpdfDocument::Reserved19() {}
