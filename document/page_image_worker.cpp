#include "document/page_image_worker.h"

#include <cstring>
#include <string>
#include <utility>

#include "document/page_image_name.h"
#include "document/page_image_png.h"
#include "engine/engine_call.h"
#include "engine/engine_page_load.h"
#include "platform/file_system.h"
#include "platform/thread_priority.h"

namespace tov::document {

namespace {

constexpr int kLongSide = 480;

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

PageImageWorker::PageImageWorker(ExportSource source, PageImageRecord* record,
                                 std::shared_ptr<ExportControl> control, PageImageCallback callback,
                                 void* userData) noexcept
    : source_(source), record_(record), control_(std::move(control)) {
  run_.callback = callback;
  run_.userData = userData;
}

void PageImageWorker::Main() noexcept {
  tov::platform::LowerCurrentThreadPriority();
  try {
    Pages();
  } catch (...) {
    // Out of memory in our own bookkeeping: the run ends here.
  }
  // The private context shares the engine's caches, not the document: it
  // goes without the document lock, also when the document is gone.
  fz_drop_context(ctx_);
  ctx_ = nullptr;
  // Nothing of the document from here on. EndRun does nothing for a run
  // whose -1 the teardown delivered.
  control_->EndRun(&run_);
  control_->Finish(&run_);
}

bool PageImageWorker::Pages() {
  // The prefix changes only when a run is claimed: one copy serves the run.
  tovchar_t prefix[PageImageRecord::kPrefixUnits];
  record_->CopyPrefix(prefix);
  fz_cookie cookie;
  std::memset(&cookie, 0, sizeof cookie);
  for (int32_t i = 0; i < source_.pageCount; ++i) {
    if (control_->StopRequested()) break;
    bool annotated = false;
    if (!FindOrRender(prefix, i, &cookie, &annotated)) continue;
    // The entry comes before the callback, so that the callback finds it.
    record_->Note(i, annotated);
    if (!control_->Report(&run_, i)) return false;
  }
  return true;
}

bool PageImageWorker::FindOrRender(const tovchar_t* prefix, int32_t index, fz_cookie* cookie,
                                   bool* annotated) {
  if (tov::platform::PathExists(PageImageNameUtf8(prefix, index, false).c_str())) {
    *annotated = false;
    return true;
  }
  if (tov::platform::PathExists(PageImageNameUtf8(prefix, index, true).c_str())) {
    *annotated = true;
    return true;
  }
  fz_pixmap* pix = Render(index, cookie, annotated);
  if (pix == nullptr) return false;
  bool written = false;
  try {
    const std::string path = PageImageNameUtf8(prefix, index, *annotated);
    written = WriteRgbaPng(path.c_str(), fz_pixmap_samples(ctx_, pix), fz_pixmap_width(ctx_, pix),
                           fz_pixmap_height(ctx_, pix), fz_pixmap_stride(ctx_, pix));
  } catch (...) {
    fz_drop_pixmap(ctx_, pix);
    throw;
  }
  fz_drop_pixmap(ctx_, pix);
  return written;
}

fz_pixmap* PageImageWorker::Render(int32_t index, fz_cookie* cookie, bool* annotated) {
  cmmAutoLock guard(*source_.documentLock);
  fz_context* ctx = ctx_;
  fz_document* engineDoc = source_.doc;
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
        // Both raise rather than return null when they fail.
        pix = fz_new_pixmap(ctx, fz_device_rgb(ctx), w, h, nullptr, 1);
        fz_clear_pixmap_with_value(ctx, pix, 255);
        dev = fz_new_draw_device(ctx, fz_identity, pix);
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

}  // namespace tov::document
