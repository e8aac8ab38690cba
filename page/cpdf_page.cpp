// SPDX-License-Identifier: AGPL-3.0-or-later
#include "page/cpdf_page.h"

#include <cmath>
#include <cstring>

#include "engine/boundary.h"
#include "engine/engine_allocator.h"
#include "engine/engine_call.h"
#include "object/holders.h"
#include "object/live_objects.h"
#include "page/alpha_probe.h"
#include "page/colour_probe.h"
#include "page/contents_recording.h"
#include "engine/host_calls.h"
#include "page/band_drawing.h"
#include "page/cpdf_bitmap.h"
#include "engine/engine_page_load.h"

namespace {

// The page rectangle until the engine page has been bounded.
constexpr fz_rect kUnboundedRect = {0, 0, 100, 100};

}  // namespace

CpdfPage::CpdfPage(const tov::engine::EngineHandle& document, int32_t pageIndex)
    : pageIndex_(pageIndex), document_(document), annotations_(*this, document, pageIndex) {
  tov::live::Register(static_cast<ITovPage*>(this), tov::live::Kind::kPage);
}

CpdfPage::~CpdfPage() {
  tov::live::Unregister(static_cast<ITovPage*>(this));
  // The export worker may be on the same engine document: dropping the list
  // and the engine page (which unlinks it from the document's open pages) and
  // the annotation objects' engine references happen under the document lock.
  cmmAutoLock lock(document_.Lock());
  fz_context* ctx = document_.Context();
  if (ctx != nullptr) DropEngineState(ctx);
  // After the engine page: an annotation object that the host still holds
  // keeps only its own data.
  annotations_.ReleaseAll();
}

void CpdfPage::DropEngineState(fz_context* ctx) noexcept {
  contentsCanLowerAlpha_ = -1;
  fz_drop_pixmap(ctx, preparedDrawing_);
  preparedDrawing_ = nullptr;
  preparedFormat_ = tov::page::PreparedFormat::kNone;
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
  // The engine reads an object it ran out of memory for as missing, and
  // draws without a font it could not load: a page loaded so would show so
  // for as long as it lives.
  const tov::engine::ShortfallWatch memory;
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
  // and runs outside any engine try block (it makes C++ objects). A page
  // whose annotations could not all be read still loads and shows those
  // that were; one whose walk ran out of memory does not load.
  annotations_.Load(page);
  if (memory.RanShort()) return TOV_E_PAGE_LOAD;

  // The page rectangle and the page's own contents, recorded once into a
  // display list that every Render replays, with whether drawing them can
  // lower alpha. Errors that the interpreter
  // swallows (damaged streams, bad operators) are only counted in the cookie:
  // the list then holds whatever the engine could make of the page.
  fz_cookie cookie;
  std::memset(&cookie, 0, sizeof cookie);
  tov::page::RecordedContents recorded;
  code = tov::page::RecordContents(ctx, page, &cookie, &recorded);
  bounds_ = recorded.bounds;
  contents_ = recorded.list;
  contentsCanLowerAlpha_ = recorded.canLowerAlpha;
  contentsPaintColour_ = recorded.paintsColour;
  if (memory.RanShort()) return TOV_E_PAGE_LOAD;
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

int32_t CpdfPage::LoadPrepared(tov::page::PreparedPage* prepared) {
  if (document_.Lock() == nullptr) return TOV_E_PAGE_LOAD;
  cmmAutoLock guard(*document_.Lock());
  fz_context* ctx = document_.Context();
  if (ctx == nullptr || prepared->page == nullptr) return TOV_E_PAGE_LOAD;
  DropEngineState(ctx);
  enginePage_ = prepared->page;
  bounds_ = prepared->bounds;
  contents_ = prepared->contents;
  contentsCanLowerAlpha_ = prepared->canLowerAlpha;
  contentsPaintColour_ = prepared->paintsColour;
  preparedDrawing_ = prepared->drawing;
  preparedFormat_ = prepared->format;
  preparedZoom_ = prepared->zoom;
  *prepared = tov::page::PreparedPage();
  // As in Load: the annotation objects of the engine page as it is now.
  const tov::engine::ShortfallWatch memory;
  annotations_.Load(enginePage_);
  if (memory.RanShort()) return TOV_E_PAGE_LOAD;
  return 0;
}

fz_pixmap* CpdfPage::TakePreparedDrawing(tov::page::PreparedFormat format, float zoom) noexcept {
  fz_pixmap* drawing = preparedDrawing_;
  if (drawing == nullptr) return nullptr;
  preparedDrawing_ = nullptr;
  if (preparedFormat_ == format && preparedZoom_ == zoom) return drawing;
  fz_drop_pixmap(document_.Context(), drawing);
  return nullptr;
}

tov::page::GreyWay CpdfPage::GreyContentsWay() noexcept {
  tov::page::GreyWay way;
  fz_context* ctx = document_.Context();
  if (contents_ == nullptr || ctx == nullptr) return way;
  if (contentsPaintColour_ < 0) contentsPaintColour_ = tov::page::PaintsColour(ctx, contents_) ? 1 : 0;
  way.colour = contentsPaintColour_ != 0;
  if (way.colour && contentsCanLowerAlpha_ < 0)
    contentsCanLowerAlpha_ = tov::page::CanLowerAlpha(ctx, contents_) ? 1 : 0;
  way.canLowerAlpha = contentsCanLowerAlpha_ != 0;
  way.bgr = document_.Bgr();
  return way;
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

namespace {

// The annotation recording of one Render: done on the calling thread while
// the render threads draw the contents, under the document lock (the
// annotations are objects of the engine document, which the export worker
// may be using), into a list that is then drawn without the lock.
struct AnnotRecording {
  const tov::engine::EngineHandle* document;
  const std::vector<tov::annot::ModuleAnnotation*>* annotations;
  std::vector<pdf_annot*>* engineAnnots;  // room for every annotation, reserved
  fz_context* ctx;
  fz_display_list* list = nullptr;  // null when there is nothing to draw

  static void Run(void* data) noexcept { static_cast<AnnotRecording*>(data)->Record(); }

  void Record() noexcept {
    cmmAutoLock lock(document->Lock());
    for (const tov::annot::ModuleAnnotation* annot : *annotations)
      if (pdf_annot* engineAnnot = annot->EngineAnnot()) engineAnnots->push_back(engineAnnot);  // within the reserve
    if (engineAnnots->empty()) return;
    pdf_annot* const* annots = engineAnnots->data();
    const size_t count = engineAnnots->size();
    fz_context* c = ctx;
    list = tov::page::RecordList(c, [&](fz_device* dev, fz_cookie* cookie) {
      for (size_t i = 0; i < count; ++i) pdf_run_annot(c, annots[i], dev, fz_identity, cookie);
    });
  }
};

}  // namespace

ITovBitmap* CpdfPage::Render(float zoom, int32_t whiteBackground) try {
  const tov::engine::HostCallScope hostCall;
  // A negative zoom would turn the page upside down and a zoom that is not a
  // number, or infinite, gives no pixel area at all: refuse them here.
  if (!std::isfinite(zoom) || zoom < 0) return nullptr;
  fz_context* ctx = document_.Context();
  if (ctx == nullptr) return nullptr;
  fz_colorspace* bgr = document_.Bgr();

  // Everything that can throw a C++ exception comes before the engine work:
  // the bitmap that will take the pixmap, and room for the engine
  // annotations to draw.
  cmmReleasePtr<CpdfBitmap> bitmap(NewObject<CpdfBitmap>());
  std::vector<pdf_annot*> engineAnnots;
  engineAnnots.reserve(annotations_.Annotations().size());

  // One pixel per point at zoom 1, no rotation, no translation. The pixel
  // area is the page rounded out to whole pixels (edges within 0.001 of a
  // pixel are not widened) and the pixmap's origin is the area's, so that its
  // pixels line up with the transformed page.
  const fz_matrix ctm = fz_scale(zoom, zoom);
  const fz_irect area = fz_round_rect(fz_transform_rect(bounds_, ctm));
  fz_display_list* list = contents_;
  const bool white = whiteBackground != 0;

  // The contents drawn in the background when the page was made ready
  // (the same bytes): only the annotations are left to draw.
  fz_pixmap* prepared =
      TakePreparedDrawing(white ? tov::page::PreparedFormat::kBgraWhite : tov::page::PreparedFormat::kBgraTransparent,
                          zoom);
  // The engine draws on without a glyph, a picture or an annotation it ran
  // out of memory for: a bitmap drawn so is not given out.
  const tov::engine::ShortfallWatch memory;
  fz_pixmap* pix = prepared;
  if (pix == nullptr) EngineTry(ctx, [&] { pix = fz_new_pixmap_with_bbox(ctx, bgr, area, nullptr, 1); });
  // No pixmap: the engine refused its size (or ran out of memory).
  if (pix == nullptr) return nullptr;

  // The contents list is this page's own and needs no document: it is drawn
  // without the document lock, in bands on the render threads when the
  // bitmap is large. Meanwhile this thread records the annotations (the only
  // part that needs the engine document, under its lock), which are then
  // drawn over the finished contents. A page without a contents list shows
  // only its background.
  AnnotRecording annots = {&document_, &annotations_.Annotations(), &engineAnnots, ctx};
  const bool drawAnnots = list != nullptr && !annotations_.Annotations().empty();
  // Whether the contents need the opaque way on white, found once per page.
  if (white && list != nullptr && contentsCanLowerAlpha_ < 0 && prepared == nullptr)
    contentsCanLowerAlpha_ = tov::page::CanLowerAlpha(ctx, list) ? 1 : 0;
  if (prepared == nullptr)
    tov::page::DrawContents(ctx, pix, list, ctm, white, contentsCanLowerAlpha_ != 0,
                            drawAnnots ? &AnnotRecording::Run : nullptr, &annots);
  else if (drawAnnots)
    AnnotRecording::Run(&annots);
  if (annots.list != nullptr) {
    tov::page::DrawOverlay(ctx, pix, annots.list, ctm, white);
    fz_drop_display_list(ctx, annots.list);
  }
  if (memory.RanShort()) {
    fz_drop_pixmap(ctx, pix);
    return nullptr;
  }
  bitmap->TakePixmap(ctx, pix);
  return bitmap.Detach();
} catch (...) {
  return tov::engine::AtBoundary(__func__, nullptr);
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
