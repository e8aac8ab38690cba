// SPDX-License-Identifier: AGPL-3.0-or-later
#include "reader/cpdf_page_reader.h"

#include <cmath>
#include <new>
#include <vector>

#include "engine/boundary.h"
#include "object/base_object.h"
#include "object/holders.h"
#include "page/cpdf_bitmap.h"
#include "page/cpdf_page.h"
#include "platform/utf.h"
#include "reader/cpdf_link_list.h"
#include "reader/cpdf_search_hits.h"
#include "reader/engine_access.h"
#include "reader/page_engine_work.h"
#include "text/cpdf_text.h"
#include "text/page_text_reading.h"

using tov::reader::PageSide;

CpdfPageReader::CpdfPageReader(CpdfPage* page) noexcept
    : TearOff(static_cast<ITovPage*>(page)), page_(page) {}

ITovPage* CpdfPageReader::GetPage() { return page_; }

ITovText* CpdfPageReader::LoadText() {
  const PageSide side = tov::reader::SideOf(page_);
  fz_context* ctx = side.ctx;
  if (ctx == nullptr) return nullptr;
  try {
    tov::platform::Utf16String text;
    {
      cmmAutoLock lock(side.lock);
      if (!tov::text::ReadPlainText(ctx, side.page, &text)) return nullptr;
    }
    return NewObject<CpdfText>(std::move(text));
  } catch (...) {
    return tov::engine::AtBoundary(__func__, nullptr);
  }
}

ITovLinkList* CpdfPageReader::LoadLinks() {
  const PageSide side = tov::reader::SideOf(page_);
  fz_context* ctx = side.ctx;
  if (ctx == nullptr) return nullptr;
  try {
    std::vector<tov::reader::LinkEntry> links;
    {
      cmmAutoLock lock(side.lock);
      if (!tov::reader::ReadPageLinks(ctx, side.doc, side.page, &links)) return nullptr;
    }
    return NewObject<CpdfLinkList>(std::move(links));
  } catch (...) {
    return tov::engine::AtBoundary(__func__, nullptr);
  }
}

ITovSearchHits* CpdfPageReader::Search(const tovchar_t* needle) {
  if (needle == nullptr || needle[0] == 0) return nullptr;
  const PageSide side = tov::reader::SideOf(page_);
  fz_context* ctx = side.ctx;
  if (ctx == nullptr) return nullptr;
  try {
    const std::string utf8 = tov::platform::Utf16ToUtf8(needle);
    std::vector<TovQuad> quads;
    std::vector<int32_t> firsts;
    cmmAutoLock lock(side.lock);
    fz_stext_page* text = tov::text::SearchableText(ctx, side.page);
    if (text == nullptr && side.page != nullptr) return nullptr;
    bool found = true;
    try {
      if (text != nullptr) found = tov::text::FindHits(ctx, text, utf8.c_str(), &quads, &firsts);
    } catch (...) {
      fz_drop_stext_page(ctx, text);
      throw;
    }
    fz_drop_stext_page(ctx, text);
    if (!found) return nullptr;
    return NewObject<CpdfSearchHits>(side.index, std::move(quads), std::move(firsts));
  } catch (...) {
    return tov::engine::AtBoundary(__func__, nullptr);
  }
}

ITovBitmap* CpdfPageReader::RenderAll(float zoom, int32_t whiteBackground, uint32_t flags) try {
  if (!std::isfinite(zoom) || zoom < 0 || (flags & ~TOV_RENDER_WIDGETS) != 0) return nullptr;
  const PageSide side = tov::reader::SideOf(page_);
  fz_context* ctx = side.ctx;
  fz_colorspace* bgr = side.bgr;
  if (ctx == nullptr || bgr == nullptr) return nullptr;
  cmmReleasePtr<CpdfBitmap> bitmap(NewObject<CpdfBitmap>());
  fz_pixmap* pix = nullptr;
  // The annotations are objects of the engine document: only their
  // recording takes its lock.
  pix = tov::reader::DrawWithAnnotations(ctx, bgr, side.page, side.contents, side.bounds, zoom,
                                         whiteBackground != 0, (flags & TOV_RENDER_WIDGETS) != 0, side.lock);
  if (pix == nullptr) return nullptr;
  bitmap->TakePixmap(ctx, pix);
  return bitmap.Detach();
} catch (...) {
  return tov::engine::AtBoundary(__func__, nullptr);
}
