// The background page-image export of CpdfDocument: a worker thread writes a
// PNG of every page, 480 pixels on its longer side, named from a prefix that
// the host chose, the page index and an "A" for pages with annotations.
//
// Lifetime against teardown (see export_control.h): a worker holds no
// reference on the document; it touches the document only while inside the
// shared ExportControl and steps outside around every callback. The
// document's teardown asks the run to stop (run flag 0), shuts the control
// and waits until no worker is inside, which is at most the page in
// progress. Workers that start, claim a run or return from a callback after
// that find the control shut and end without touching the document or
// calling back.
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "document/cpdf_document.h"
#include "document/export_control.h"
#include "document/page_image_png.h"
#include "engine/engine_call.h"
#include "object/strings.h"
#include "engine/engine_page_load.h"
#include "platform/file_system.h"
#include "platform/thread_priority.h"
#include "platform/utf.h"

namespace tov::document {

namespace {

// Units of the host's buffer for a page-image path, terminator included.
constexpr int kPathUnits = 256;
constexpr int kLongSide = 480;

// prefix + the index with at least six digits + "A" when annotated + ".png".
std::u16string ImageName(const tovchar_t* prefix, int32_t index, bool annotated) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%06d", index);
  std::u16string name(reinterpret_cast<const char16_t*>(prefix));
  for (const char* d = digits; *d != 0; ++d) name.push_back(static_cast<char16_t>(*d));
  if (annotated) name.push_back(u'A');
  name += u".png";
  return name;
}

std::string Utf8(const std::u16string& name) {
  return tov::platform::Utf16ToUtf8(reinterpret_cast<const tovchar_t*>(name.c_str()), name.size());
}

// The pixel size of a page whose bounds are W x H points, each truncated
// toward zero: 480 on the longer side (the height of a square page), the
// other side W * 480 / H or H * 480 / W in integers, truncated. False for a
// page without a valid size: under one point, or a side that comes out 0.
bool ThumbnailSize(fz_rect bounds, int* w, int* h, float* sx, float* sy) {
  const float fw = bounds.x1 - bounds.x0;
  const float fh = bounds.y1 - bounds.y0;
  constexpr float kMax = 1.0e7f;  // beyond any page; keeps the products in range
  if (!(fw >= 1.0f && fw < kMax && fh >= 1.0f && fh < kMax)) return false;
  const int64_t W = static_cast<int64_t>(fw);
  const int64_t H = static_cast<int64_t>(fh);
  const int64_t pw = W > H ? kLongSide : W * kLongSide / H;
  const int64_t ph = W > H ? H * kLongSide / W : kLongSide;
  if (pw < 1 || ph < 1) return false;
  *w = static_cast<int>(pw);
  *h = static_cast<int>(ph);
  *sx = static_cast<float>(pw) / static_cast<float>(W);
  *sy = static_cast<float>(ph) / static_cast<float>(H);
  return true;
}

}  // namespace

struct PageImageWorker {
  CpdfDocument* doc;
  std::shared_ptr<ExportControl> control;
  PageImageCallback callback;
  void* userData;

  fz_context* ctx = nullptr;  // the run's private clone of the module's context
  bool inside = false;        // holds an Enter of the control

  static void Main(CpdfDocument* doc, std::shared_ptr<ExportControl> control,
                   PageImageCallback callback, void* userData) noexcept {
    tov::platform::LowerCurrentThreadPriority();
    PageImageWorker worker{doc, std::move(control), callback, userData};
    try {
      worker.Run();
    } catch (...) {
      // Out of memory in our own bookkeeping: end the run without callbacks.
    }
    worker.Finish();
  }

  void Run() {
    // Until the control lets the worker in, the document may be gone already.
    if (!control->Enter()) return;
    inside = true;
    fz_context* base = doc->Context();
    if (base == nullptr || !Claim(base)) return;

    fz_cookie cookie;
    std::memset(&cookie, 0, sizeof cookie);
    tovchar_t prefix[CpdfDocument::kPrefixUnits];
    for (int32_t i = 0; i < doc->pageCount_; ++i) {
      if (doc->runFlag_.load() == 0 || control->IsClosed()) break;
      // One consistent prefix for both names of this page.
      doc->CopyExportPrefix(prefix);
      bool annotated = false;
      if (!FindOrRender(prefix, i, &cookie, &annotated)) continue;
      {
        cmmAutoLock guard(doc->recordLock_);
        doc->pageImageRecord_[i] = annotated ? 3 : 1;
      }
      if (!Report(i)) return;
    }
    EndRun();
  }

  // Claims the document's run (one run at a time) and makes the private
  // context. False when another run is active or the context cannot be made.
  bool Claim(fz_context* base) {
    cmmAutoLock guard(doc->documentLock_);
    if (doc->runFlag_.load() != 0 || control->IsClosed()) return false;
    ctx = fz_clone_context(base);
    if (ctx == nullptr) return false;
    doc->runFlag_.store(1);
    return true;
  }

  // The page's image exists at the end of this: found on disk (the plain
  // variant first) or rendered and written now.
  bool FindOrRender(const tovchar_t* prefix, int32_t index, fz_cookie* cookie, bool* annotated) {
    if (tov::platform::PathExists(Utf8(ImageName(prefix, index, false)).c_str())) {
      *annotated = false;
      return true;
    }
    if (tov::platform::PathExists(Utf8(ImageName(prefix, index, true)).c_str())) {
      *annotated = true;
      return true;
    }
    fz_pixmap* pix = Render(index, cookie, annotated);
    if (pix == nullptr) return false;
    const std::string path = Utf8(ImageName(prefix, index, *annotated));
    const bool written = WriteRgbaPng(path.c_str(), fz_pixmap_samples(ctx, pix), fz_pixmap_width(ctx, pix),
                                      fz_pixmap_height(ctx, pix), fz_pixmap_stride(ctx, pix));
    fz_drop_pixmap(ctx, pix);
    return written;
  }

  // Renders page `index` at thumbnail size on opaque white: contents,
  // annotations and widgets. The engine document is used under the document
  // lock; the PNG is encoded after it is released. Null on any failure (or a
  // page without a valid size).
  fz_pixmap* Render(int32_t index, fz_cookie* cookie, bool* annotated) {
    cmmAutoLock guard(doc->documentLock_);
    fz_document* engineDoc = doc->engineDoc_;
    fz_page* page = nullptr;
    fz_device* dev = nullptr;
    fz_pixmap* pix = nullptr;
    bool hasAnnots = false;
    const int code = EngineTry(
        ctx,
        [&] {
          // The engine hands back the page that is already open, so the
          // image shows the page as it is now, unsaved annotations included.
          page = tov::engine::LoadEnginePage(ctx, engineDoc, index);
          if (page == nullptr) EngineFail(ctx, "fz_load_page -> NULL");
          pdf_page* pdfPage = pdf_page_from_fz_page(ctx, page);
          if (pdfPage == nullptr) EngineFail(ctx, "pdf_page_from_fz_page -> NULL");
          hasAnnots = pdf_first_annot(ctx, pdfPage) != nullptr;
          int w = 0, h = 0;
          float sx = 0, sy = 0;
          if (!ThumbnailSize(fz_bound_page(ctx, page), &w, &h, &sx, &sy)) return;
          const fz_matrix scale = fz_scale(sx, sy);
          // RGB, not the module's BGR: the PNG stores red first.
          pix = fz_new_pixmap(ctx, fz_device_rgb(ctx), w, h, nullptr, 1);
          if (pix == nullptr) EngineFail(ctx, "pix=NULL");
          fz_clear_pixmap_with_value(ctx, pix, 255);
          dev = fz_new_draw_device(ctx, fz_identity, pix);
          if (dev == nullptr) EngineFail(ctx, "dev=NULL");
          fz_run_page_contents(ctx, page, dev, scale, cookie);
          fz_run_page_annots(ctx, page, dev, scale, cookie);
          fz_run_page_widgets(ctx, page, dev, scale, cookie);
          fz_close_device(ctx, dev);
        },
        [&] {
          fz_drop_device(ctx, dev);
          fz_drop_page(ctx, page);
        });
    if (code != 0) {
      fz_drop_pixmap(ctx, pix);
      return nullptr;
    }
    *annotated = hasAnnots;
    return pix;
  }

  // Calls the host back with a page index, outside the control. False when
  // the document is closing: the worker is then done with it.
  bool Report(int32_t index) {
    if (callback == nullptr) return !control->IsClosed();
    if (!control->BeginCallback()) return false;
    inside = false;
    callback(index, userData);
    inside = control->EndCallback();
    return inside;
  }

  void EndRun() {
    if (control->IsClosed()) return;
    {
      cmmAutoLock guard(doc->documentLock_);
      fz_drop_context(ctx);
      ctx = nullptr;
    }
    doc->runFlag_.store(0);
    Report(-1);
  }

  // Whatever happened: the private context goes, and the worker leaves.
  void Finish() noexcept {
    if (ctx != nullptr) fz_drop_context(ctx);
    ctx = nullptr;
    if (inside) control->Leave();
    inside = false;
  }
};

}  // namespace tov::document

using tov::document::ExportControl;
using tov::document::PageImageWorker;

void CpdfDocument::CopyExportPrefix(tovchar_t* dst) noexcept {
  cmmAutoLock guard(recordLock_);
  std::memcpy(dst, exportPrefix_, sizeof exportPrefix_);
}

int32_t CpdfDocument::StartPageImageExport(PageImageCallback callback, void* userData,
                                           const tovchar_t* prefix) {
  if (prefix == nullptr) return 0;
  const std::size_t length = tov::platform::Utf16Length(prefix);
  if (length >= static_cast<std::size_t>(kPrefixUnits)) return 0;
  {
    cmmAutoLock guard(recordLock_);
    pageImageRecord_.clear();
    std::memcpy(exportPrefix_, prefix, length * sizeof(tovchar_t));
    exportPrefix_[length] = 0;
  }
  try {
    std::thread(&PageImageWorker::Main, this, exportControl_, callback, userData).detach();
  } catch (const std::system_error&) {
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

int32_t CpdfDocument::GetPageImagePrefix(tovchar_t* dst, int32_t size) {
  if (dst == nullptr) return 0;
  tovchar_t prefix[kPrefixUnits];
  CopyExportPrefix(prefix);
  return CopyWideBounded(dst, size, prefix) ? 1 : 0;
}

int32_t CpdfDocument::GetPageImagePath(int32_t index, tovchar_t* dst, uint8_t* annotated) {
  if (dst == nullptr) return 0;
  uint8_t flags = 0;
  tovchar_t prefix[kPrefixUnits];
  {
    cmmAutoLock guard(recordLock_);
    const auto it = pageImageRecord_.find(index);
    if (it == pageImageRecord_.end()) return 0;
    flags = it->second;
    std::memcpy(prefix, exportPrefix_, sizeof prefix);
  }
  if ((flags & 1) == 0) return 0;
  const bool isAnnotated = (flags & 2) != 0;
  const std::u16string name = tov::document::ImageName(prefix, index, isAnnotated);
  if (name.size() + 1 > static_cast<std::size_t>(tov::document::kPathUnits)) return 0;
  std::memcpy(dst, name.c_str(), (name.size() + 1) * sizeof(tovchar_t));
  if (annotated != nullptr) *annotated = isAnnotated ? 1 : 0;
  return 1;
}

int32_t CpdfDocument::GetAnnotatedPageImageCount() {
  cmmAutoLock guard(recordLock_);
  int32_t count = 0;
  for (const auto& entry : pageImageRecord_)
    if ((entry.second & 2) != 0) ++count;
  return count;
}

void CpdfDocument::StopPageImageExport() noexcept {
  runFlag_.store(0);
  if (exportControl_) exportControl_->Close();
}
