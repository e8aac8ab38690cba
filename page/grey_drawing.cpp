// SPDX-License-Identifier: AGPL-3.0-or-later
#include "page/grey_drawing.h"

#include <algorithm>
#include <cstring>

#include "engine/engine_call.h"
#include "page/band_drawing.h"
#include "page/colour_probe.h"
#include "page/luma_rows.h"
#include "page/render_threads.h"

namespace tov::page {

namespace {

// The luma of a BGRA pixmap into a grey one of the same area, in parts of
// rows.
struct LumaJob {
  const fz_pixmap* colour;
  fz_pixmap* grey;
  int parts;
};

void LumaPart(void* data, int part, fz_context*) noexcept {
  const LumaJob& job = *static_cast<const LumaJob*>(data);
  const int h = job.grey->h;
  const int first = static_cast<int>(static_cast<int64_t>(h) * part / job.parts);
  const int last = static_cast<int>(static_cast<int64_t>(h) * (part + 1) / job.parts);
  for (int y = first; y < last; ++y)
    LumaOfBgra(job.colour->samples + static_cast<size_t>(y) * job.colour->stride,
               job.grey->samples + static_cast<size_t>(y) * job.grey->stride, static_cast<size_t>(job.grey->w));
}

// From this many pixels on, the luma is taken in parts on the render
// threads: a pixel costs about a nanosecond, waking the threads some tens of
// microseconds.
constexpr int64_t kMinLumaPartPixels = 200 * 1000;

// Draws a colour list over part of a grey pixmap as it would be drawn over
// the BGRA pixels of the same grey: the part that the list marks (with a
// margin, so that no edge is cut where the part ends) is copied out into
// BGR, drawn there, and its luma put back.
void DrawColourOverGrey(fz_context* ctx, fz_pixmap* pix, fz_display_list* list, fz_matrix ctm) noexcept {
  const fz_irect pixArea = fz_pixmap_bbox(ctx, pix);
  fz_cookie cookie;
  std::memset(&cookie, 0, sizeof cookie);
  bool marked = true;
  fz_pixmap* bgr = NewMarkedPart(ctx, list, ctm, pixArea, fz_device_bgr(ctx), &cookie, &marked);
  if (bgr == nullptr) return;
  const fz_irect area = fz_pixmap_bbox(ctx, bgr);
  const int w = bgr->w;
  for (int y = 0; y < bgr->h; ++y)
    GreyToBgr(pix->samples + static_cast<size_t>(area.y0 - pix->y + y) * pix->stride + (area.x0 - pix->x),
              bgr->samples + static_cast<size_t>(y) * bgr->stride, static_cast<size_t>(w));
  DrawList(ctx, bgr, list, ctm, area, &cookie);
  for (int y = 0; y < bgr->h; ++y)
    LumaOfBgr(bgr->samples + static_cast<size_t>(y) * bgr->stride,
              pix->samples + static_cast<size_t>(area.y0 - pix->y + y) * pix->stride + (area.x0 - pix->x),
              static_cast<size_t>(w));
  fz_drop_pixmap(ctx, bgr);
}

}  // namespace

int GreyBandCount(int width, int height) noexcept { return (BandCount(width, height) + 1) / 2; }

fz_pixmap* DrawGreyContents(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_irect area,
                            void (*aside)(void*) noexcept, void* asideData) noexcept {
  return DrawGreyContentsInBands(ctx, list, ctm, area, aside, asideData,
                                 GreyBandCount(area.x1 - area.x0, area.y1 - area.y0));
}

fz_pixmap* DrawGreyContentsInBands(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_irect area,
                                   void (*aside)(void*) noexcept, void* asideData, int bands) noexcept {
  fz_pixmap* pix = NewPixmapForGrey(ctx, area, GreyWay());
  if (pix == nullptr) {
    if (aside != nullptr) aside(asideData);
    return nullptr;
  }
  // The colour render's drawing, into grey without alpha: on paper white.
  DrawContentsInBands(ctx, pix, list, ctm, true, false, aside, asideData, bands);
  return pix;
}

fz_pixmap* NewPixmapForGrey(fz_context* ctx, fz_irect area, const GreyWay& way) noexcept {
  fz_pixmap* pix = nullptr;
  EngineTry(ctx, [&] {
    if (way.colour)
      pix = fz_new_pixmap_with_bbox(ctx, way.bgr != nullptr ? way.bgr : fz_device_bgr(ctx), area, nullptr, 1);
    else
      pix = fz_new_pixmap_with_bbox(ctx, fz_device_gray(ctx), area, nullptr, 0);
  });
  return pix;
}

fz_pixmap* DrawContentsForGrey(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_irect area,
                               const GreyWay& way, bool overlay, void (*aside)(void*) noexcept, void* asideData,
                               BandRowsDone rowsDone, void* rowsData) noexcept {
  if (!way.colour || !overlay) {
    fz_pixmap* grey = NewPixmapForGrey(ctx, area, GreyWay());
    if (grey == nullptr) {
      if (aside != nullptr) aside(asideData);
      return nullptr;
    }
    fz_colorspace* bgr = way.colour ? (way.bgr != nullptr ? way.bgr : fz_device_bgr(ctx)) : nullptr;
    DrawGreyBands(ctx, grey, list, ctm, bgr, way.canLowerAlpha, aside, asideData, overlay ? nullptr : rowsDone,
                  rowsData, bgr != nullptr ? BandCount(grey->w, grey->h) : GreyBandCount(grey->w, grey->h));
    return grey;
  }
  fz_pixmap* pix = NewPixmapForGrey(ctx, area, way);
  if (pix == nullptr) {
    if (aside != nullptr) aside(asideData);
    return nullptr;
  }
  DrawContents(ctx, pix, list, ctm, true, way.canLowerAlpha, aside, asideData);
  return pix;
}

void DrawGreyOverlay(fz_context* ctx, fz_pixmap* pix, fz_display_list* list, fz_matrix ctm) noexcept {
  if (pix == nullptr || list == nullptr || pix->w <= 0 || pix->h <= 0) return;
  if (pix->n != 1 || !PaintsColour(ctx, list))
    DrawOverlay(ctx, pix, list, ctm, true);
  else
    DrawColourOverGrey(ctx, pix, list, ctm);
}

fz_pixmap* FinishGrey(fz_context* ctx, fz_pixmap* pix) noexcept {
  if (pix == nullptr || pix->n == 1) return pix;
  fz_pixmap* grey = nullptr;
  EngineTry(ctx, [&] { grey = fz_new_pixmap_with_bbox(ctx, fz_device_gray(ctx), fz_pixmap_bbox(ctx, pix), nullptr, 0); });
  if (grey != nullptr && grey->w > 0 && grey->h > 0 && grey->samples != nullptr) {
    LumaJob job = {pix, grey, 1};
    if (static_cast<int64_t>(grey->w) * grey->h >= kMinLumaPartPixels)
      job.parts = std::max(1, std::min(RenderThreads::ConfiguredCount(), grey->h / kMinBandRows));
    RenderThreads* threads = job.parts > 1 ? RenderThreads::Shared(ctx) : nullptr;
    if (threads == nullptr)
      for (int part = 0; part < job.parts; ++part) LumaPart(&job, part, ctx);
    else
      threads->Run(LumaPart, nullptr, &job, job.parts, ctx);
  }
  fz_drop_pixmap(ctx, pix);
  return grey;
}

}  // namespace tov::page
