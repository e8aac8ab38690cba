// SPDX-License-Identifier: AGPL-3.0-or-later
#include "reader/page_engine_work.h"

#include <cstring>

#include "engine/engine_call.h"
#include "page/alpha_probe.h"
#include "page/band_drawing.h"
#include "reader/destination_page.h"
#include "reader/link_target.h"

namespace tov::reader {

namespace {

// The Link annotation of the page's /Annots, from *next on, whose rectangle
// (in page space, as the engine turns it) is rect: the one the engine made
// the link from, since it keeps their order. *next moves past it. Null when
// there is none. Engine work.
pdf_obj* LinkDictionary(fz_context* ctx, pdf_page* page, fz_matrix pageCtm, fz_rect rect, int* next) {
  pdf_obj* annots = pdf_dict_get(ctx, page->obj, PDF_NAME(Annots));
  const int n = pdf_array_len(ctx, annots);
  for (int i = *next; i < n; ++i) {
    pdf_obj* dict = pdf_array_get(ctx, annots, i);
    if (!pdf_name_eq(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Subtype)), PDF_NAME(Link))) continue;
    pdf_obj* r = pdf_dict_get(ctx, dict, PDF_NAME(Rect));
    if (r == nullptr) continue;
    const fz_rect at = fz_transform_rect(pdf_to_rect(ctx, r), pageCtm);
    if (at.x0 != rect.x0 || at.y0 != rect.y0 || at.x1 != rect.x1 || at.y1 != rect.y1) continue;
    *next = i + 1;
    return dict;
  }
  return nullptr;
}

}  // namespace

bool ReadPageLinks(fz_context* ctx, fz_document* doc, fz_page* page, std::vector<LinkEntry>* out) {
  out->clear();
  if (page == nullptr) return true;
  fz_link* links = nullptr;
  if (EngineTry(ctx, [&] { links = fz_load_links(ctx, page); }) != 0) return false;
  bool ok = true;
  pdf_page* pdfPage = pdf_page_from_fz_page(ctx, page);
  fz_matrix pageCtm = fz_identity;
  if (pdfPage != nullptr && EngineTry(ctx, [&] { pdf_page_transform(ctx, pdfPage, nullptr, &pageCtm); }) != 0)
    pdfPage = nullptr;
  int nextAnnot = 0;
  try {
    for (fz_link* link = links; link != nullptr; link = link->next) {
      LinkEntry entry;
      bool external = false;
      const char* uri = link->uri;
      TovTarget target{-1, 0, 0.0f, 0.0f};
      // The engine's URI for a destination whose page is no page of the
      // document names the first page (reader/destination_page.h).
      bool nowhere = false;
      if (pdfPage != nullptr && uri != nullptr && uri[0] == '#')
        EngineTry(ctx, [&] {
          pdf_obj* dict = LinkDictionary(ctx, pdfPage, pageCtm, link->rect, &nextAnnot);
          pdf_obj* dest = dict != nullptr ? DestinationOf(ctx, dict) : nullptr;
          nowhere = dest != nullptr && NamesNoPage(ctx, pdfPage->doc, dest);
        });
      if (!nowhere && EngineTry(ctx, [&] { target = ResolveTarget(ctx, doc, uri, &external); }) != 0)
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
