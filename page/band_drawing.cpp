// SPDX-License-Identifier: AGPL-3.0-or-later
#include "page/band_drawing.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/engine_call.h"
#include "page/alpha_probe.h"
#include "page/band_plan.h"
#include "page/band_filter_device.h"
#include "page/luma_rows.h"
#include "page/opaque_pixels.h"
#include "page/render_threads.h"

namespace tov::page {

namespace {

struct BandJob {
  fz_pixmap* pix;
  fz_display_list* list;
  fz_matrix ctm;
  bool white;
  bool withoutAlpha;  // on white, drawn without alpha and widened
  int bands;
  const int* rows;  // bands + 1 boundaries: band i is rows[i] .. rows[i + 1]
  void (*aside)(void*) noexcept;
  void* asideData;
  fz_cookie* cookie = nullptr;  // the caller's, for one band on its thread; null: the band's own
  // Not null: pix is grey, and each band is drawn in this BGR colour space
  // into BGRA pixels of its own (without alpha and widened when
  // withoutAlpha), whose luma then goes into the band's rows of pix.
  fz_colorspace* lumaFrom = nullptr;
  // Not null: called on the band's thread once the band's rows are drawn.
  BandRowsDone rowsDone = nullptr;
  void* rowsData = nullptr;
  mutable std::atomic<bool> failed{false};  // an engine error stopped a band
};

// The luma of a band drawn in BGRA into grey rows (stride bytes apart) of
// the same width.
void LumaInto(const fz_pixmap* band, uint8_t* rows, size_t stride) noexcept {
  for (int y = 0; y < band->h; ++y)
    LumaOfBgra(band->samples + static_cast<size_t>(y) * band->stride, rows + static_cast<size_t>(y) * stride,
               static_cast<size_t>(band->w));
}

// Draws one band: its rows of the pixmap, background first.
void DrawBand(void* data, int part, fz_context* ctx) noexcept {
  const BandJob& job = *static_cast<const BandJob*>(data);
  fz_pixmap* pix = job.pix;
  const int width = pix->w;
  const int top = job.rows[part];
  const int bottom = job.rows[part + 1];
  if (bottom <= top) return;
  uint8_t* rows = pix->samples + static_cast<size_t>(top - pix->y) * pix->stride;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(bottom - top);
  const fz_irect bandArea = {pix->x, top, pix->x + width, bottom};
  const fz_matrix ctm = job.ctm;
  fz_display_list* list = job.list;
  fz_colorspace* cs = job.lumaFrom != nullptr ? job.lumaFrom : pix->colorspace;
  const bool white = job.white;
  const bool withoutAlpha = job.withoutAlpha;
  const bool luma = job.lumaFrom != nullptr;

  // On white, for a list that could lower alpha, the band is a pixmap
  // without alpha over the start of its rows, widened afterwards; otherwise
  // it is the rows themselves.
  fz_pixmap* band = nullptr;
  fz_pixmap* storage = nullptr;  // luma: the band's own BGRA pixels
  fz_device* dev = nullptr;
  fz_device* filter = nullptr;
  const bool banded = job.bands > 1;
  bool closed = false;
  fz_cookie ownCookie;
  std::memset(&ownCookie, 0, sizeof ownCookie);
  fz_cookie* cookie = job.cookie != nullptr ? job.cookie : &ownCookie;
  const int code = EngineTry(
      ctx,
      [&] {
        if (luma) {
          // Drawn as Render draws: without alpha over the start of the
          // BGRA pixels and widened afterwards, or into them.
          storage = fz_new_pixmap_with_bbox(ctx, cs, bandArea, nullptr, 1);
          band = withoutAlpha ? fz_new_pixmap_with_bbox_and_data(ctx, cs, bandArea, nullptr, 0, storage->samples)
                              : fz_keep_pixmap(ctx, storage);
        } else
          band = fz_new_pixmap_with_bbox_and_data(ctx, cs, bandArea, nullptr, withoutAlpha ? 0 : pix->alpha, rows);
        if (white)
          fz_clear_pixmap_with_value(ctx, band, 255);
        else
          fz_clear_pixmap(ctx, band);
        if (list == nullptr) return;
        dev = fz_new_draw_device(ctx, fz_identity, band);
        // One of several bands: the glyphs outside it are left out before
        // the draw device looks them up.
        filter = NewBandFilterDevice(ctx, dev, banded ? fz_rect_from_irect(bandArea) : fz_infinite_rect);
        fz_run_display_list(ctx, list, filter, ctm, fz_rect_from_irect(bandArea), cookie);
        fz_close_device(ctx, filter);
        fz_close_device(ctx, dev);
        closed = true;
      },
      [&] {
        fz_drop_device(ctx, filter);
        FinishDevice(ctx, dev, closed);
        if (luma && band != nullptr) {
          if (withoutAlpha) WidenToOpaque(storage->samples, pixels);
          LumaInto(storage, rows, static_cast<size_t>(pix->stride));
        }
        fz_drop_pixmap(ctx, band);  // the header only: the rows are pix's (luma: storage's)
        fz_drop_pixmap(ctx, storage);
      });
  if (code != 0) job.failed.store(true, std::memory_order_relaxed);
  if (luma) {
    if (band == nullptr) std::memset(rows, white ? 255 : 0, pixels);
  } else {
    // Without even the band's header nothing was cleared: the background.
    if (band == nullptr)
      std::memset(rows, white ? 255 : 0, pixels * static_cast<size_t>(pix->n - (withoutAlpha ? 1 : 0)));
    if (withoutAlpha) WidenToOpaque(rows, pixels);
  }
  if (job.rowsDone != nullptr) job.rowsDone(job.rowsData, pix, top, bottom);
}

// The calling thread's work beside the bands.
void RunAside(void* data) noexcept {
  const BandJob& job = *static_cast<const BandJob*>(data);
  if (job.aside != nullptr) job.aside(job.asideData);
}

// Copies the colour bytes of the BGRA pixels of area from pix into the
// alpha-less rgb (whose bounding box is area), or back (widening, alpha 255).
void CopyArea(fz_pixmap* pix, fz_pixmap* rgb, bool back) {
  const int w = rgb->w;
  for (int y = 0; y < rgb->h; ++y) {
    uint8_t* p = pix->samples + static_cast<size_t>(rgb->y - pix->y + y) * pix->stride +
                 static_cast<size_t>(rgb->x - pix->x) * 4;
    uint8_t* q = rgb->samples + static_cast<size_t>(y) * rgb->stride;
    for (int x = 0; x < w; ++x, p += 4, q += 3) {
      if (back) {
        p[0] = q[0];
        p[1] = q[1];
        p[2] = q[2];
        p[3] = 255;
      } else {
        q[0] = p[0];
        q[1] = p[1];
        q[2] = p[2];
      }
    }
  }
}


// Plans job's bands (at most `bands`) and draws them, on the render threads
// when there is more than one.
bool RunBands(fz_context* ctx, BandJob& job, int bands) noexcept {
  fz_pixmap* pix = job.pix;
  fz_display_list* list = job.list;
  const fz_matrix ctm = job.ctm;
  if (pix->w <= 0 || pix->h <= 0) {  // nothing to draw
    RunAside(&job);
    return true;
  }
  if (pix->samples == nullptr) {  // nothing to draw into
    RunAside(&job);
    return false;
  }
  // Where the bands meet: only on rows that every band draws as one band
  // would (page/band_plan.h).
  int rows[kMaxPlannedBands + 1];
  if (bands > 1 && list != nullptr) {
    job.bands = BandRows(ctx, list, ctm, fz_pixmap_bbox(ctx, pix), std::min(bands, pix->h), 1, rows);
    job.rows = rows;
  }
  RenderThreads* threads = job.bands > 1 ? RenderThreads::Shared(ctx) : nullptr;
  if (threads == nullptr) {
    RunAside(&job);
    for (int part = 0; part < job.bands; ++part) DrawBand(&job, part, ctx);
    return !job.failed.load();
  }
  threads->Run(DrawBand, RunAside, &job, job.bands, ctx);
  return !job.failed.load();
}

}  // namespace

bool DrawList(fz_context* ctx, fz_pixmap* target, fz_display_list* list, fz_matrix ctm, fz_irect area,
              fz_cookie* cookie) noexcept {
  fz_device* dev = nullptr;
  fz_device* guard = nullptr;
  bool closed = false;
  return EngineTry(
             ctx,
             [&] {
               dev = fz_new_draw_device(ctx, fz_identity, target);
               guard = NewPictureGuardDevice(ctx, dev);
               fz_run_display_list(ctx, list, guard, ctm, fz_rect_from_irect(area), cookie);
               fz_close_device(ctx, dev);
               closed = true;
             },
             [&] {
               fz_drop_device(ctx, guard);
               FinishDevice(ctx, dev, closed);
             }) == 0;
}

void FinishDevice(fz_context* ctx, fz_device* dev, bool closed) noexcept {
  if (dev == nullptr) return;
  if (!closed) EngineTry(ctx, [&] { fz_close_device(ctx, dev); });
  fz_drop_device(ctx, dev);
}

int BandCount(int width, int height) noexcept {
  if (width <= 0 || height <= 0) return 1;
  if (static_cast<int64_t>(width) * height < kMinBandedPixels) return 1;
  const int threads = RenderThreads::ConfiguredCount();
  if (threads <= 1) return 1;
  return std::max(1, std::min(threads * kBandsPerThread, height / kMinBandRows));
}

bool DrawContents(fz_context* ctx, fz_pixmap* pix, fz_display_list* list, fz_matrix ctm, bool white,
                  bool canLowerAlpha, void (*aside)(void*) noexcept, void* asideData) noexcept {
  return DrawContentsInBands(ctx, pix, list, ctm, white, canLowerAlpha, aside, asideData, BandCount(pix->w, pix->h));
}

bool DrawContentsInBands(fz_context* ctx, fz_pixmap* pix, fz_display_list* list, fz_matrix ctm, bool white,
                         bool canLowerAlpha, void (*aside)(void*) noexcept, void* asideData, int bands) noexcept {
  const int oneBand[2] = {pix->y, pix->y + pix->h};
  BandJob job = {pix, list, ctm, white, white && canLowerAlpha && pix->alpha, 1, oneBand, aside, asideData};
  return RunBands(ctx, job, bands);
}

bool DrawContentsAsLuma(fz_context* ctx, fz_pixmap* grey, fz_display_list* list, fz_matrix ctm, fz_colorspace* bgr,
                        bool canLowerAlpha, void (*aside)(void*) noexcept, void* asideData) noexcept {
  return DrawContentsAsLumaInBands(ctx, grey, list, ctm, bgr, canLowerAlpha, aside, asideData,
                                   BandCount(grey->w, grey->h));
}

bool DrawContentsAsLumaInBands(fz_context* ctx, fz_pixmap* grey, fz_display_list* list, fz_matrix ctm,
                               fz_colorspace* bgr, bool canLowerAlpha, void (*aside)(void*) noexcept,
                               void* asideData, int bands) noexcept {
  return DrawGreyBands(ctx, grey, list, ctm, bgr, canLowerAlpha, aside, asideData, nullptr, nullptr, bands);
}

bool DrawGreyBands(fz_context* ctx, fz_pixmap* grey, fz_display_list* list, fz_matrix ctm, fz_colorspace* bgr,
                   bool canLowerAlpha, void (*aside)(void*) noexcept, void* asideData, BandRowsDone rowsDone,
                   void* rowsData, int bands) noexcept {
  const int oneBand[2] = {grey->y, grey->y + grey->h};
  BandJob job = {grey, list, ctm, true, bgr != nullptr && canLowerAlpha, 1, oneBand, aside, asideData};
  job.lumaFrom = bgr;
  job.rowsDone = rowsDone;
  job.rowsData = rowsData;
  return RunBands(ctx, job, bands);
}

void DrawContentsStoppable(fz_context* ctx, fz_pixmap* pix, fz_display_list* list, fz_matrix ctm, bool white,
                           bool canLowerAlpha, fz_cookie* cookie) noexcept {
  const int oneBand[2] = {pix->y, pix->y + pix->h};
  BandJob job = {pix, list, ctm, white, white && canLowerAlpha && pix->alpha, 1, oneBand, nullptr, nullptr, cookie};
  if (pix->w <= 0 || pix->h <= 0 || pix->samples == nullptr) return;
  DrawBand(&job, 0, ctx);
}

fz_pixmap* NewMarkedPart(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_irect pixArea,
                         fz_colorspace* colorspace, fz_cookie* cookie, bool* ok) noexcept {
  fz_pixmap* part = nullptr;
  fz_device* dev = nullptr;
  bool closed = false;
  const int code = EngineTry(
      ctx,
      [&] {
        fz_rect marked = fz_empty_rect;
        dev = fz_new_bbox_device(ctx, &marked);
        fz_run_display_list(ctx, list, dev, ctm, fz_rect_from_irect(pixArea), cookie);
        fz_close_device(ctx, dev);
        closed = true;
        const fz_irect area = fz_intersect_irect(fz_expand_irect(fz_round_rect(marked), 2), pixArea);
        if (fz_is_empty_irect(area)) return;
        part = fz_new_pixmap_with_bbox(ctx, colorspace, area, nullptr, 0);
      },
      [&] { FinishDevice(ctx, dev, closed); });
  *ok = code == 0;
  return part;
}

bool DrawOverlay(fz_context* ctx, fz_pixmap* pix, fz_display_list* list, fz_matrix ctm, bool white) noexcept {
  if (list == nullptr || pix->w <= 0 || pix->h <= 0) return true;
  const fz_irect pixArea = fz_pixmap_bbox(ctx, pix);
  fz_cookie cookie;
  std::memset(&cookie, 0, sizeof cookie);
  if (!white || !pix->alpha || !CanLowerAlpha(ctx, list)) return DrawList(ctx, pix, list, ctm, pixArea, &cookie);
  // Opaque: the part of the pixmap that the list marks (with a margin, so
  // that no edge is cut where the part ends) is copied out without alpha,
  // drawn there and widened back.
  bool marked = true;
  fz_pixmap* rgb = NewMarkedPart(ctx, list, ctm, pixArea, pix->colorspace, &cookie, &marked);
  if (rgb == nullptr) return marked;
  const fz_irect area = fz_pixmap_bbox(ctx, rgb);
  CopyArea(pix, rgb, false);
  const bool drawn = DrawList(ctx, rgb, list, ctm, area, &cookie);
  CopyArea(pix, rgb, true);
  fz_drop_pixmap(ctx, rgb);
  return drawn;
}

}  // namespace tov::page
