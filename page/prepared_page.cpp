// SPDX-License-Identifier: AGPL-3.0-or-later
#include "page/prepared_page.h"

#include "engine/engine_allocator.h"
#include "engine/engine_call.h"
#include "engine/engine_page_load.h"
#include "page/alpha_probe.h"
#include "page/band_drawing.h"
#include "page/colour_probe.h"
#include "page/contents_recording.h"

namespace tov::page {

PreparedPage& PreparedPage::operator=(PreparedPage&& other) noexcept {
  if (this == &other) return *this;
  index = other.index;
  page = other.page;
  bounds = other.bounds;
  contents = other.contents;
  canLowerAlpha = other.canLowerAlpha;
  paintsColour = other.paintsColour;
  drawing = other.drawing;
  format = other.format;
  zoom = other.zoom;
  other.index = -1;
  other.page = nullptr;
  other.contents = nullptr;
  other.canLowerAlpha = -1;
  other.paintsColour = -1;
  other.drawing = nullptr;
  other.format = PreparedFormat::kNone;
  other.zoom = 0;
  return *this;
}

size_t PreparedPage::DrawingBytes() const noexcept {
  if (drawing == nullptr) return 0;
  return static_cast<size_t>(drawing->stride) * static_cast<size_t>(drawing->h > 0 ? drawing->h : 0);
}

size_t PreparedPage::DrawingBytesFor(PreparedFormat wanted, float wantedZoom) const noexcept {
  const fz_irect area = PreparedArea(bounds, wantedZoom);
  const size_t w = area.x1 > area.x0 ? static_cast<size_t>(area.x1 - area.x0) : 0;
  const size_t h = area.y1 > area.y0 ? static_cast<size_t>(area.y1 - area.y0) : 0;
  const size_t n = wanted == PreparedFormat::kGrey && paintsColour == 0 ? 1 : 4;
  return w * h * n;
}

void PreparedPage::Drop(fz_context* ctx) noexcept {
  fz_drop_pixmap(ctx, drawing);
  fz_drop_display_list(ctx, contents);
  fz_drop_page(ctx, page);
  *this = PreparedPage();
}

fz_pixmap* PreparedPage::TakeDrawing(PreparedFormat wanted, float wantedZoom) noexcept {
  if (drawing == nullptr || format != wanted || zoom != wantedZoom) return nullptr;
  fz_pixmap* taken = drawing;
  drawing = nullptr;
  format = PreparedFormat::kNone;
  return taken;
}

fz_irect PreparedArea(const fz_rect& bounds, float zoom) noexcept {
  return fz_round_rect(fz_transform_rect(bounds, fz_scale(zoom, zoom)));
}

bool InterpretForPreparation(fz_context* ctx, fz_document* doc, int32_t index, fz_cookie* cookie,
                             PreparedPage* out) noexcept {
  *out = PreparedPage();
  // The engine reads an object it ran out of memory for as missing and
  // records without a font it could not load: a page prepared so is not
  // kept (the host's load reads it again).
  const tov::engine::ShortfallWatch memory;
  fz_page* page = nullptr;
  if (EngineTry(ctx, [&] {
        page = tov::engine::LoadEnginePage(ctx, doc, index);
        if (page == nullptr) EngineFail(ctx, "fz_load_page failed");
      }) != 0) {
    return false;
  }
  RecordedContents recorded;
  // As the page load keeps them: contents read through, and those that a
  // "try later" or an interpreter that gave up cut short (the list keeps
  // what was recorded). Stopped work is not the page's contents.
  RecordContents(ctx, page, cookie, &recorded);
  const bool stopped = cookie != nullptr && cookie->abort;
  if (stopped || recorded.list == nullptr || memory.RanShort()) {
    fz_drop_display_list(ctx, recorded.list);
    fz_drop_page(ctx, page);
    return false;
  }
  out->index = index;
  out->page = page;
  out->bounds = recorded.bounds;
  out->contents = recorded.list;
  out->canLowerAlpha = recorded.canLowerAlpha;
  out->paintsColour = recorded.paintsColour;
  return true;
}

bool DrawForPreparation(fz_context* ctx, fz_colorspace* bgr, PreparedPage* page, PreparedFormat format,
                        float zoom, fz_cookie* cookie) noexcept {
  if (page->contents == nullptr || format == PreparedFormat::kNone) return false;
  const fz_irect area = PreparedArea(page->bounds, zoom);
  const bool grey = format == PreparedFormat::kGrey;
  const bool white = format != PreparedFormat::kBgraTransparent;
  // A grey drawing of a page that paints colour is drawn in BGRA, as the
  // host's grey drawing draws it (page/grey_drawing.h).
  if (grey && page->paintsColour < 0) page->paintsColour = PaintsColour(ctx, page->contents) ? 1 : 0;
  const bool greyPixels = grey && page->paintsColour == 0;
  // A drawing that lost glyphs or pictures for want of memory is not kept.
  const tov::engine::ShortfallWatch memory;
  fz_pixmap* pix = nullptr;
  EngineTry(ctx, [&] {
    pix = fz_new_pixmap_with_bbox(ctx, greyPixels ? fz_device_gray(ctx) : bgr, area, nullptr, greyPixels ? 0 : 1);
  });
  if (pix == nullptr) return false;
  // Render asks this question of a list it has not asked before; the
  // recording answered it, or it is asked here, on this thread, once.
  if (white && !greyPixels && page->canLowerAlpha < 0)
    page->canLowerAlpha = CanLowerAlpha(ctx, page->contents) ? 1 : 0;
  DrawContentsStoppable(ctx, pix, page->contents, fz_scale(zoom, zoom), white,
                        !greyPixels && page->canLowerAlpha != 0, cookie);
  if ((cookie != nullptr && cookie->abort) || memory.RanShort()) {
    fz_drop_pixmap(ctx, pix);
    return false;
  }
  fz_drop_pixmap(ctx, page->drawing);
  page->drawing = pix;
  page->format = format;
  page->zoom = zoom;
  return true;
}

}  // namespace tov::page
