#include "page/cpdf_page.h"

#include <cmath>
#include <cstring>

#include "engine/engine_call.h"
#include "object/holders.h"
#include "object/live_objects.h"
#include "page/cpdf_bitmap.h"
#include "engine/engine_page_load.h"

namespace {

// The page rectangle until the engine page has been bounded.
constexpr fz_rect kUnboundedRect = {0, 0, 100, 100};

// Ends the use of a device from the `always` part of an engine call: closes it
// when the work did not get to (an error stopped it), then drops it. Closing
// flushes what the device holds (for a list device: the end of the list);
// its own errors no longer matter, the work's error decides the result.
void FinishDevice(fz_context* ctx, fz_device* dev, bool closed) noexcept {
  if (dev == nullptr) return;
  if (!closed) EngineTry(ctx, [&] { fz_close_device(ctx, dev); });
  fz_drop_device(ctx, dev);
}

}  // namespace

CpdfPage::CpdfPage(const tov::engine::DocumentAccess& document, int32_t pageIndex)
    : pageIndex_(pageIndex), document_(document), annotations_(*this, document, pageIndex) {
  tov::live::Register(static_cast<ITovPage*>(this), tov::live::Kind::kPage);
}

CpdfPage::~CpdfPage() {
  tov::live::Unregister(static_cast<ITovPage*>(this));
  // The export worker may be on the same engine document: dropping the list
  // and the engine page (which unlinks it from the document's open pages) and
  // the annotation objects' engine references happen under the document lock.
  tov::engine::DocumentLockScope lock(document_);
  fz_context* ctx = document_.Context();
  if (ctx != nullptr) DropEngineState(ctx);
  // After the engine page: an annotation object that the host still holds
  // keeps only its own data.
  annotations_.ReleaseAll();
}

void CpdfPage::DropEngineState(fz_context* ctx) noexcept {
  if (contents_ != nullptr) {
    fz_drop_display_list(ctx, contents_);
    contents_ = nullptr;
  }
  if (enginePage_ != nullptr) {
    fz_drop_page(ctx, enginePage_);
    enginePage_ = nullptr;
  }
}

int32_t CpdfPage::Load() {
  if (document_.Lock() == nullptr) return TOV_E_PAGE_LOAD;
  cmmAutoLock guard(*document_.Lock());
  fz_context* ctx = document_.Context();
  if (ctx == nullptr) return TOV_E_PAGE_LOAD;

  DropEngineState(ctx);
  bounds_ = kUnboundedRect;
  fz_document* doc = document_.EngineDocument();
  if (doc == nullptr) return TOV_E_PAGE_LOAD;

  // The engine page. The page owns it from here on, so that a failure later
  // in the load drops it with the page.
  const int32_t index = pageIndex_;
  fz_page* page = nullptr;
  int code = EngineTry(ctx, [&] {
    page = tov::engine::LoadEnginePage(ctx, doc, index);
    if (page == nullptr) EngineFail(ctx, "fz_load_page failed");
  });
  enginePage_ = page;
  // "Try later" (a file still arriving) keeps what the page has, but without
  // an engine page there is nothing to keep.
  if (code != 0) return TOV_E_PAGE_LOAD;

  // The annotation objects. The manager contains the engine's errors itself
  // and runs outside any engine try block (it makes C++ objects). Its result
  // does not matter here: a page whose annotations could not all be read
  // still loads and shows those that were.
  annotations_.Load(page);

  // The page rectangle and the page's own contents, recorded once into a
  // display list that every Render replays. Errors that the interpreter
  // swallows (damaged streams, bad operators) are only counted in the cookie:
  // the list then holds whatever the engine could make of the page.
  fz_device* dev = nullptr;
  bool closed = false;
  fz_cookie cookie;
  std::memset(&cookie, 0, sizeof cookie);
  code = EngineTry(
      ctx,
      [&] {
        bounds_ = fz_bound_page(ctx, page);
        contents_ = fz_new_display_list(ctx, bounds_);
        dev = fz_new_list_device(ctx, contents_);
        fz_run_page_contents(ctx, page, dev, fz_identity, &cookie);
        fz_close_device(ctx, dev);
        closed = true;
      },
      [&] { FinishDevice(ctx, dev, closed); });
  // The engine's cookie has no "incomplete is fine" switch any more: with a
  // cookie, "try later" inside the contents is counted, not raised. One that
  // is raised outside them still leaves a usable page.
  if (code == 0 || code == FZ_ERROR_TRYLATER) return 0;
  // Contents that make the interpreter give up instead of skipping an
  // operator (a Type3 font whose glyphs draw with the font itself ends in
  // the engine's "exception stack overflow"): the list keeps what was
  // recorded before the failure, as for other damaged contents, and the
  // page loads, renders that and takes annotations. Without a list (its
  // bounds or the list itself could not be made) the load fails.
  if (contents_ != nullptr) return 0;
  return TOV_E_PAGE_LOAD;
}

int32_t CpdfPage::GetBounds(StextRect* out) {
  if (out != nullptr) {
    out->left = bounds_.x0;
    out->right = bounds_.x1;
    out->top = bounds_.y0;
    out->bottom = bounds_.y1;
  }
  return 1;
}

int32_t CpdfPage::Reserved5() { return 0; }

int32_t CpdfPage::Reserved6() { return 0; }

ITovBitmap* CpdfPage::Render(float zoom, int32_t whiteBackground) {
  // A negative zoom would turn the page upside down and a zoom that is not a
  // number, or infinite, gives no pixel area at all: refuse them here.
  if (!std::isfinite(zoom) || zoom < 0) return nullptr;
  fz_context* ctx = document_.Context();
  if (ctx == nullptr) return nullptr;
  fz_colorspace* bgr = document_.Bgr();

  // Everything that can throw a C++ exception comes before the engine work:
  // the bitmap that will take the pixmap, and the engine annotations to draw.
  cmmReleasePtr<CpdfBitmap> bitmap(NewObject<CpdfBitmap>());

  // The display list is this page's own, but the annotations are objects of
  // the engine document, which the export worker may be using: hold the
  // document lock for the whole drawing.
  tov::engine::DocumentLockScope lock(document_);
  std::vector<pdf_annot*> engineAnnots;
  engineAnnots.reserve(annotations_.Annotations().size());
  for (const tov::annot::ModuleAnnotation* annot : annotations_.Annotations())
    if (pdf_annot* engineAnnot = annot->EngineAnnot()) engineAnnots.push_back(engineAnnot);
  pdf_annot* const* annots = engineAnnots.data();
  const size_t annotCount = engineAnnots.size();

  // One pixel per point at zoom 1, no rotation, no translation. The pixel
  // area is the page rounded out to whole pixels (edges within 0.001 of a
  // pixel are not widened) and the pixmap's origin is the area's, so that its
  // pixels line up with the transformed page.
  const fz_matrix ctm = fz_scale(zoom, zoom);
  const fz_irect area = fz_round_rect(fz_transform_rect(bounds_, ctm));
  const fz_rect scissor = fz_rect_from_irect(area);
  fz_display_list* list = contents_;
  const bool white = whiteBackground != 0;

  fz_pixmap* pix = nullptr;
  fz_device* dev = nullptr;
  bool closed = false;
  fz_cookie cookie;
  std::memset(&cookie, 0, sizeof cookie);
  EngineTry(
      ctx,
      [&] {
        pix = fz_new_pixmap_with_bbox(ctx, bgr, area, nullptr, 1);
        // An empty area has no samples: nothing to clear or draw.
        if (fz_pixmap_width(ctx, pix) == 0 || fz_pixmap_height(ctx, pix) == 0) return;
        if (white)
          fz_clear_pixmap_with_value(ctx, pix, 255);  // opaque white
        else
          fz_clear_pixmap(ctx, pix);  // fully transparent
        if (list == nullptr) return;
        dev = fz_new_draw_device(ctx, fz_identity, pix);
        fz_run_display_list(ctx, list, dev, ctm, scissor, &cookie);
        for (size_t i = 0; i < annotCount; ++i) pdf_run_annot(ctx, annots[i], dev, ctm, &cookie);
        fz_close_device(ctx, dev);
        closed = true;
      },
      [&] { FinishDevice(ctx, dev, closed); });
  // No pixmap: the engine refused its size (or ran out of memory). An error
  // after the pixmap was made leaves what was drawn before it.
  if (pix == nullptr) return nullptr;
  bitmap->TakePixmap(ctx, pix);
  return bitmap.Detach();
}

int32_t CpdfPage::GetPageIndex() { return pageIndex_; }

int32_t CpdfPage::GetLocation(PageLocation* out) {
  if (out != nullptr) {
    out->pageIndex = pageIndex_;
    std::memset(out->reserved, 0, sizeof out->reserved);
  }
  return 1;
}

ITovAnnotManager* CpdfPage::GetAnnotManager() { return &annotations_; }
