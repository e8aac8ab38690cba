// SPDX-License-Identifier: AGPL-3.0-or-later
#include "reader/page_engine_work.h"

#include <cstring>

#include "engine/engine_call.h"
#include "page/alpha_probe.h"
#include "page/band_drawing.h"
#include "reader/engine_access.h"
#include "reader/link_target.h"

namespace tov::reader {

bool ReadPageLinks(fz_context* ctx, fz_document* doc, fz_page* page, std::vector<LinkEntry>* out) {
  out->clear();
  if (page == nullptr) return true;
  fz_link* links = nullptr;
  if (EngineTry(ctx, [&] { links = fz_load_links(ctx, page); }) != 0) return false;
  bool ok = true;
  try {
    for (fz_link* link = links; link != nullptr; link = link->next) {
      LinkEntry entry;
      bool external = false;
      const char* uri = link->uri;
      TovTarget target{-1, 0, 0.0f, 0.0f};
      if (EngineTry(ctx, [&] { target = ResolveTarget(ctx, doc, uri, &external); }) != 0)
        target = TovTarget{-1, 0, 0.0f, 0.0f};
      entry.link.rect = StextRect{link->rect.x0, link->rect.x1, link->rect.y0, link->rect.y1};
      entry.link.target = target;
      if (external && uri != nullptr) entry.uri = tov::platform::Utf8ToUtf16(uri);
      out->push_back(std::move(entry));
    }
  } catch (...) {
    fz_drop_link(ctx, links);
    throw;
  }
  fz_drop_link(ctx, links);
  return ok;
}

namespace {

// The annotations (and widgets) of a page recorded into a list, under the
// document lock, on the calling thread while the render threads draw the
// contents; the list is then drawn over them without the lock.
struct AnnotRecording {
  fz_context* ctx;
  fz_page* page;
  cmmLock* lock;
  bool widgets;
  fz_display_list* list = nullptr;

  static void Run(void* data) noexcept { static_cast<AnnotRecording*>(data)->Record(); }

  void Record() noexcept {
    if (page == nullptr) return;
    cmmAutoLock scope(lock);
    fz_context* c = ctx;
    fz_page* p = page;
    const bool w = widgets;
    list = tov::page::RecordList(c, [&](fz_device* dev, fz_cookie* cookie) {
      fz_run_page_annots(c, p, dev, fz_identity, cookie);
      if (w) fz_run_page_widgets(c, p, dev, fz_identity, cookie);
    });
  }
};

}  // namespace

fz_pixmap* DrawWithAnnotations(fz_context* ctx, fz_colorspace* bgr, fz_page* page,
                               fz_display_list* contents, fz_rect bounds, float zoom, bool white,
                               bool widgets, cmmLock* lock) noexcept {
  // The same pixel area and origin as Render, and Render's drawing: the
  // contents in bands on the render threads, opaque on white, then the
  // annotations recorded meanwhile under the lock.
  const fz_matrix ctm = fz_scale(zoom, zoom);
  const fz_irect area = fz_round_rect(fz_transform_rect(bounds, ctm));
  fz_pixmap* pix = nullptr;
  EngineTry(ctx, [&] { pix = fz_new_pixmap_with_bbox(ctx, bgr, area, nullptr, 1); });
  if (pix == nullptr) return nullptr;
  AnnotRecording annots = {ctx, page, lock, widgets};
  const bool canLowerAlpha = white && contents != nullptr && tov::page::CanLowerAlpha(ctx, contents);
  tov::page::DrawContents(ctx, pix, contents, ctm, white, canLowerAlpha, &AnnotRecording::Run, &annots);
  if (annots.list != nullptr) {
    tov::page::DrawOverlay(ctx, pix, annots.list, ctm, white);
    fz_drop_display_list(ctx, annots.list);
  }
  return pix;
}

}  // namespace tov::reader
