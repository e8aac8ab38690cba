// SPDX-License-Identifier: AGPL-3.0-or-later
#include "page/grey_drawing.h"

#include "engine/engine_call.h"
#include "page/band_drawing.h"

namespace tov::page {

// Takes the band count from the area's size in pixels, not its position: x from 10 to 810 counts
// as 800 wide.
fz_pixmap* DrawGreyContents(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_irect area,
                            void (*aside)(void*) noexcept, void* asideData) noexcept {
  return DrawGreyContentsInBands(ctx, list, ctm, area, aside, asideData,
                                 BandCount(area.x1 - area.x0, area.y1 - area.y0));
}

fz_pixmap* DrawGreyContentsInBands(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_irect area,
                                   void (*aside)(void*) noexcept, void* asideData, int bands) noexcept {
  fz_pixmap* pix = nullptr;
  // Stays null when the engine raises an error; the final 0 asks for no alpha, leaving one byte
  // per pixel.
  EngineTry(ctx, [&] { pix = fz_new_pixmap_with_bbox(ctx, fz_device_gray(ctx), area, nullptr, 0); });
  if (pix == nullptr) {
    // The caller's side work must happen even without a pixmap, since no drawing call will run it
    // now.
    if (aside != nullptr) aside(asideData);
    return nullptr;
  }
  // The colour render's drawing, into grey without alpha: on paper white.
  DrawContentsInBands(ctx, pix, list, ctm, true, false, aside, asideData, bands);
  // The caller owns this reference and must drop it or hand it on.
  return pix;
}

void DrawGreyOverlay(fz_context* ctx, fz_pixmap* pix, fz_display_list* list, fz_matrix ctm) noexcept {
  // A null pixmap from a failed DrawGreyContents may be passed straight in.
  if (pix != nullptr) DrawOverlay(ctx, pix, list, ctm, true);
}

}  // namespace tov::page
