// SPDX-License-Identifier: AGPL-3.0-or-later
#include "page/grey_drawing.h"

#include <algorithm>
#include <cstring>

#include "engine/engine_call.h"
#include "page/band_drawing.h"
#include "page/band_filter_device.h"
#include "page/band_plan.h"
#include "page/render_threads.h"

namespace tov::page {

namespace {

struct GreyJob {
  fz_pixmap* pix;
  fz_display_list* list;
  fz_matrix ctm;
  int bands;
  const int* rows;  // bands + 1 boundaries (page/band_plan.h)
  void (*aside)(void*) noexcept;
  void* asideData;
};

// Draws band `part`: its rows of the pixmap, paper first.
void DrawGreyBand(void* data, int part, fz_context* ctx) noexcept {
  const GreyJob& job = *static_cast<const GreyJob*>(data);
  fz_pixmap* pix = job.pix;
  const int top = job.rows[part];
  const int bottom = job.rows[part + 1];
  if (bottom <= top) return;
  uint8_t* rows = pix->samples + static_cast<size_t>(top - pix->y) * pix->stride;
  std::memset(rows, 255, static_cast<size_t>(bottom - top) * pix->stride);
  if (job.list == nullptr) return;
  const fz_irect bandArea = {pix->x, top, pix->x + pix->w, bottom};
  fz_display_list* list = job.list;
  const fz_matrix ctm = job.ctm;
  const bool banded = job.bands > 1;
  fz_pixmap* band = nullptr;
  fz_device* dev = nullptr;
  fz_device* filter = nullptr;
  bool closed = false;
  fz_cookie cookie;
  std::memset(&cookie, 0, sizeof cookie);
  EngineTry(
      ctx,
      [&] {
        band = fz_new_pixmap_with_bbox_and_data(ctx, pix->colorspace, bandArea, nullptr, 0, rows);
        dev = fz_new_draw_device(ctx, fz_identity, band);
        filter = NewBandFilterDevice(ctx, dev, banded ? fz_rect_from_irect(bandArea) : fz_infinite_rect);
        fz_run_display_list(ctx, list, filter, ctm, fz_rect_from_irect(bandArea), &cookie);
        fz_close_device(ctx, filter);
        fz_close_device(ctx, dev);
        closed = true;
      },
      [&] {
        fz_drop_device(ctx, filter);
        FinishDevice(ctx, dev, closed);
        fz_drop_pixmap(ctx, band);  // the header only: the rows are pix's
      });
}

void RunGreyAside(void* data) noexcept {
  const GreyJob& job = *static_cast<const GreyJob*>(data);
  if (job.aside != nullptr) job.aside(job.asideData);
}

}  // namespace

fz_pixmap* DrawGreyContents(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_irect area,
                            void (*aside)(void*) noexcept, void* asideData) noexcept {
  return DrawGreyContentsInBands(ctx, list, ctm, area, aside, asideData,
                                 BandCount(area.x1 - area.x0, area.y1 - area.y0));
}

fz_pixmap* DrawGreyContentsInBands(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_irect area,
                                   void (*aside)(void*) noexcept, void* asideData, int bands) noexcept {
  fz_pixmap* pix = nullptr;
  EngineTry(ctx, [&] { pix = fz_new_pixmap_with_bbox(ctx, fz_device_gray(ctx), area, nullptr, 0); });
  int rows[kMaxPlannedBands + 1] = {area.y0, area.y1};
  GreyJob job = {pix, list, ctm, 1, rows, aside, asideData};
  if (pix == nullptr || pix->w <= 0 || pix->h <= 0 || pix->samples == nullptr) {
    RunGreyAside(&job);
    return pix;
  }
  rows[0] = pix->y;
  rows[1] = pix->y + pix->h;
  // The bands meet only where they draw what one band draws.
  if (bands > 1 && list != nullptr)
    job.bands = BandRows(ctx, list, ctm, fz_pixmap_bbox(ctx, pix), std::min(bands, pix->h), 1, rows);
  RenderThreads* threads = job.bands > 1 ? RenderThreads::Shared(ctx) : nullptr;
  if (threads == nullptr) {
    RunGreyAside(&job);
    for (int part = 0; part < job.bands; ++part) DrawGreyBand(&job, part, ctx);
  } else {
    threads->Run(DrawGreyBand, RunGreyAside, &job, job.bands, ctx);
  }
  return pix;
}

void DrawGreyOverlay(fz_context* ctx, fz_pixmap* pix, fz_display_list* list, fz_matrix ctm) noexcept {
  if (pix == nullptr || list == nullptr || pix->w <= 0 || pix->h <= 0) return;
  fz_device* dev = nullptr;
  fz_device* guard = nullptr;  // in front of dev: pictures that share decoders one at a time
  bool closed = false;
  fz_cookie cookie;
  std::memset(&cookie, 0, sizeof cookie);
  EngineTry(
      ctx,
      [&] {
        dev = fz_new_draw_device(ctx, fz_identity, pix);
        guard = NewPictureGuardDevice(ctx, dev);
        fz_run_display_list(ctx, list, guard, ctm, fz_rect_from_irect(fz_pixmap_bbox(ctx, pix)), &cookie);
        fz_close_device(ctx, dev);
        closed = true;
      },
      [&] {
        fz_drop_device(ctx, guard);
        FinishDevice(ctx, dev, closed);
      });
}

}  // namespace tov::page
