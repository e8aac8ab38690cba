// SPDX-License-Identifier: AGPL-3.0-or-later
#include "page/grey_page.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/engine_allocator.h"
#include "engine/engine_call.h"
#include "engine/host_calls.h"
#include "object/holders.h"
#include "page/band_drawing.h"
#include "page/cpdf_grey_bitmap.h"
#include "page/grey_drawing.h"
#include "page/render_threads.h"

namespace tov::page {

namespace {

// The annotation recording of one grey drawing, done on the calling thread
// while the render threads draw the contents, under the document lock (the
// annotations are objects of the engine document), into a list drawn over
// the contents afterwards.
struct GreyAnnotRecording {
  CpdfPage* page;
  const GreyRequest* request;
  std::vector<pdf_annot*>* engineAnnots;  // room for every module annotation, reserved
  fz_display_list* list = nullptr;        // null when there is nothing to draw

  static void Run(void* data) noexcept { static_cast<GreyAnnotRecording*>(data)->Record(); }

  void Record() noexcept {
    cmmAutoLock lock(page->Document().Lock());
    fz_context* ctx = page->Context();
    fz_page* enginePage = page->EnginePage();
    const bool all = request->allAnnotations;
    const bool widgets = request->widgets;
    if (!all) {
      for (const tov::annot::ModuleAnnotation* annot : page->AnnotManager().Annotations())
        if (pdf_annot* engineAnnot = annot->EngineAnnot()) engineAnnots->push_back(engineAnnot);  // within the reserve
      if (engineAnnots->empty()) return;
    } else if (enginePage == nullptr) {
      return;
    }
    pdf_annot* const* annots = engineAnnots->data();
    const size_t count = engineAnnots->size();
    fz_display_list* recorded = RecordList(ctx, [&](fz_device* dev, fz_cookie* cookie) {
      if (all) {
        fz_run_page_annots(ctx, enginePage, dev, fz_identity, cookie);
        if (widgets) fz_run_page_widgets(ctx, enginePage, dev, fz_identity, cookie);
      } else {
        for (size_t i = 0; i < count; ++i) pdf_run_annot(ctx, annots[i], dev, fz_identity, cookie);
      }
    });
    // An error keeps what was recorded before it.
    list = recorded;
  }
};

// The output rows made from the grey drawing, in parts of rows on the
// render threads.
struct LevelJob {
  const fz_pixmap* pix;
  const GreyLook* look;
  uint8_t* rows;
  int stride;
  int parts;
  const int* starts = nullptr;  // parts + 1 first rows (error diffusion); null: even parts
};

void MakeLevelPart(void* data, int part, fz_context*) noexcept {
  const LevelJob& job = *static_cast<const LevelJob*>(data);
  const int h = job.pix->h;
  const int first = job.starts != nullptr ? job.starts[part] : static_cast<int>(static_cast<int64_t>(h) * part / job.parts);
  const int last =
      job.starts != nullptr ? job.starts[part + 1] : static_cast<int>(static_cast<int64_t>(h) * (part + 1) / job.parts);
  MakeGreyRows(job.pix->samples, static_cast<int>(job.pix->stride), job.pix->w, h, *job.look, job.rows,
               job.stride, first, last);
}

// The output rows made by each band of the drawing on its thread, right
// after drawing it. A row's output reads the rows above and below it, so a
// band leaves its first and last rows (but at the page's top and bottom)
// to be made once every band is drawn.
struct BandLevels {
  const GreyLook* look;
  uint8_t* rows;
  int stride;
  uint8_t* made;  // one flag a row, set for the rows made

  static void Done(void* data, const fz_pixmap* pix, int top, int bottom) noexcept {
    const BandLevels& job = *static_cast<const BandLevels*>(data);
    const int h = pix->h;
    const int first = top - pix->y, last = bottom - pix->y;
    const int from = first == 0 ? 0 : first + 1;
    const int to = last == h ? h : last - 1;
    if (from >= to) return;
    MakeGreyRows(pix->samples, static_cast<int>(pix->stride), pix->w, h, *job.look, job.rows, job.stride, from, to);
    std::memset(job.made + from, 1, static_cast<size_t>(to - from));
  }

  // Makes the rows that the bands left, in runs of neighbouring rows.
  void Rest(const fz_pixmap* pix) const noexcept {
    const int h = pix->h;
    for (int y = 0; y < h;) {
      if (made[y] != 0) {
        ++y;
        continue;
      }
      int end = y + 1;
      while (end < h && made[end] == 0) ++end;
      MakeGreyRows(pix->samples, static_cast<int>(pix->stride), pix->w, h, *look, rows, stride, y, end);
      y = end;
    }
  }
};

// From this many pixels on, the output rows are made in parts on the render
// threads, one part a thread: the rows cost a few nanoseconds a pixel, and
// waking the threads some tens of microseconds.
constexpr int64_t kMinLevelPartPixels = 200 * 1000;
// At most this many parts (one a render thread).
constexpr int kMaxLevelParts = 64;

// The pixel area of a page of bounds at zoom, as Render lays it out.
fz_irect PixelArea(const fz_rect& bounds, float zoom) {
  return fz_round_rect(fz_transform_rect(bounds, fz_scale(zoom, zoom)));
}

}  // namespace

namespace {

// RenderPageGrey without the watch of memory.
int32_t DrawPageGrey(CpdfPage& page, const GreyRequest& request, ITovGreyBitmap** out) noexcept {
  const tov::engine::HostCallScope hostCall;
  *out = nullptr;
  fz_context* ctx = page.Context();
  if (ctx == nullptr) return TOV_FAILED;
  try {
    cmmReleasePtr<CpdfGreyBitmap> bitmap(NewObject<CpdfGreyBitmap>());
    std::vector<pdf_annot*> engineAnnots;
    engineAnnots.reserve(page.AnnotManager().Annotations().size());
    const fz_matrix ctm = fz_scale(request.zoom, request.zoom);
    const fz_irect area = PixelArea(page.Bounds(), request.zoom);
    fz_display_list* contents = page.ContentsList();
    GreyAnnotRecording annots = {&page, &request, &engineAnnots};
    const bool drawAnnots = contents != nullptr &&
                            (request.allAnnotations || !page.AnnotManager().Annotations().empty());
    // The contents drawn in the background when the page was made ready
    // (the same bytes): only the annotations are left to draw.
    fz_pixmap* pix = page.TakePreparedDrawing(PreparedFormat::kGrey, request.zoom);
    // Without annotations over them, the contents' bands make their output
    // rows as they are drawn (but error diffusion, which runs down the whole
    // page).
    const bool plain = IsPlainGrey(request.look);
    const int areaWidth = std::max(0, area.x1 - area.x0), areaHeight = std::max(0, area.y1 - area.y0);
    const int areaStride = GreyStride(areaWidth, request.look.bitsPerPixel);
    std::unique_ptr<uint8_t[]> bandRows;
    std::unique_ptr<uint8_t[]> made;
    if (pix == nullptr && !drawAnnots && !plain && request.look.dither != GreyDither::kDiffusion) {
      const size_t bytes = static_cast<size_t>(areaStride) * static_cast<size_t>(areaHeight);
      bandRows.reset(new (std::nothrow) uint8_t[bytes > 0 ? bytes : 1]);
      made.reset(new (std::nothrow) uint8_t[static_cast<size_t>(areaHeight) + 1]());
      if (bandRows == nullptr || made == nullptr) return TOV_FAILED;
    }
    BandLevels levels = {&request.look, bandRows.get(), areaStride, made.get()};
    if (pix != nullptr) {
      if (drawAnnots) GreyAnnotRecording::Run(&annots);
    } else {
      pix = DrawContentsForGrey(ctx, contents, ctm, area, page.GreyContentsWay(), drawAnnots,
                                drawAnnots ? &GreyAnnotRecording::Run : nullptr, &annots,
                                bandRows != nullptr ? &BandLevels::Done : nullptr, &levels);
    }
    if (bandRows != nullptr) {
      if (pix == nullptr) return TOV_FAILED;
      levels.Rest(pix);
      const int width = pix->w, height = pix->h;
      fz_drop_pixmap(ctx, pix);
      bitmap->TakeRows(std::move(bandRows), width, height, areaStride, request.look.bitsPerPixel);
      *out = bitmap.Detach();
      return TOV_OK;
    }
    if (annots.list != nullptr) {
      DrawGreyOverlay(ctx, pix, annots.list, ctm);
      fz_drop_display_list(ctx, annots.list);
    }
    // A page drawn in colour becomes its luma.
    pix = FinishGrey(ctx, pix);
    if (pix == nullptr) return TOV_FAILED;
    if (plain) {
      bitmap->TakePixmap(ctx, pix);
      *out = bitmap.Detach();
      return TOV_OK;
    }
    const int width = pix->w, height = pix->h;
    const int stride = GreyStride(width, request.look.bitsPerPixel);
    const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    std::unique_ptr<uint8_t[]> rows(new (std::nothrow) uint8_t[bytes > 0 ? bytes : 1]);
    if (rows == nullptr) {
      fz_drop_pixmap(ctx, pix);
      return TOV_FAILED;
    }
    // Rows depend on the drawing only, so they are made in parts at once;
    // error diffusion runs down the page in parts that start below white
    // rows (grey_levels.h), the same bytes as in one part.
    LevelJob job = {pix, &request.look, rows.get(), stride, 1};
    int starts[kMaxLevelParts + 1];
    if (static_cast<int64_t>(width) * height >= kMinLevelPartPixels)
      job.parts = std::max(1, std::min({RenderThreads::ConfiguredCount(), height / kMinBandRows, kMaxLevelParts}));
    if (request.look.dither == GreyDither::kDiffusion) {
      job.parts = DiffusionParts(pix->samples, static_cast<int>(pix->stride), width, height, job.parts, starts);
      job.starts = starts;
    }
    RenderThreads* threads = job.parts > 1 ? RenderThreads::Shared(ctx) : nullptr;
    if (threads == nullptr) {
      for (int part = 0; part < job.parts; ++part) MakeLevelPart(&job, part, ctx);
    } else {
      threads->Run(MakeLevelPart, nullptr, &job, job.parts, ctx);
    }
    fz_drop_pixmap(ctx, pix);
    bitmap->TakeRows(std::move(rows), width, height, stride, request.look.bitsPerPixel);
    *out = bitmap.Detach();
    return TOV_OK;
  } catch (const std::bad_alloc&) {
    return TOV_FAILED;
  }
}

}  // namespace

int32_t RenderPageGrey(CpdfPage& page, const GreyRequest& request, ITovGreyBitmap** out) noexcept {
  // The engine draws on without a glyph, a picture or an annotation it ran
  // out of memory for: a bitmap drawn so is not given out.
  const tov::engine::ShortfallWatch memory;
  const int32_t code = DrawPageGrey(page, request, out);
  if (code != TOV_OK || !memory.RanShort()) return code;
  (*out)->Release();
  *out = nullptr;
  return TOV_FAILED;
}

float ContentBoxZoom(float width, float height) noexcept {
  const double area = static_cast<double>(width) * static_cast<double>(height);
  if (!(area > 0)) return 4.0f;
  const double zoom = std::sqrt(static_cast<double>(kContentBoxPixels) / area);
  return static_cast<float>(std::min(4.0, zoom));
}

int32_t FindContentBox(CpdfPage& page, StextRect* out) noexcept {
  std::memset(out, 0, sizeof *out);
  fz_context* ctx = page.Context();
  fz_display_list* contents = page.ContentsList();
  if (ctx == nullptr || contents == nullptr) return TOV_FAILED;
  const fz_rect bounds = page.Bounds();
  const float zoom = ContentBoxZoom(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0);
  // Drawn the way the page's grey drawing goes (in colour for a page that
  // paints colour): the engine keeps a Type3 glyph that paints its own
  // colours in its glyph cache as the first drawing made it, so a page of
  // colour drawn straight into grey here would give Render grey glyphs.
  // A drawing that lost parts for want of memory gives no box.
  const tov::engine::ShortfallWatch memory;
  fz_pixmap* pix = FinishGrey(ctx, DrawContentsForGrey(ctx, contents, fz_scale(zoom, zoom), PixelArea(bounds, zoom),
                                                       page.GreyContentsWay(), false, nullptr, nullptr));
  if (pix != nullptr && memory.RanShort()) {
    fz_drop_pixmap(ctx, pix);
    pix = nullptr;
  }
  if (pix == nullptr) return TOV_FAILED;
  int left = pix->w, right = -1, top = -1, bottom = -1;
  for (int y = 0; y < pix->h; ++y) {
    const uint8_t* row = pix->samples + static_cast<size_t>(y) * pix->stride;
    int x0 = 0;
    while (x0 < pix->w && row[x0] == 255) ++x0;
    if (x0 == pix->w) continue;
    int x1 = pix->w - 1;
    while (row[x1] == 255) --x1;
    if (top < 0) top = y;
    bottom = y;
    left = std::min(left, x0);
    right = std::max(right, x1);
  }
  const int px = pix->x, py = pix->y;
  fz_drop_pixmap(ctx, pix);
  if (top < 0) return TOV_FAILED;
  // Pixel (x, y) covers x .. x + 1, y .. y + 1 of device space.
  fz_rect box = {(px + left) / zoom, (py + top) / zoom, (px + right + 1) / zoom, (py + bottom + 1) / zoom};
  box = fz_intersect_rect(box, bounds);
  out->left = box.x0;
  out->right = box.x1;
  out->top = box.y0;
  out->bottom = box.y1;
  return TOV_DONE;
}

}  // namespace tov::page
