// SPDX-License-Identifier: AGPL-3.0-or-later
#include "reader/cpdf_page_reader.h"

#include <cmath>
#include <new>
#include <vector>

#include "engine/boundary.h"
#include "engine/engine_allocator.h"
#include "engine/engine_handle.h"
#include "engine/host_calls.h"
#include "object/base_object.h"
#include "object/holders.h"
#include "page/cpdf_bitmap.h"
#include "page/cpdf_page.h"
#include "platform/utf.h"
#include "reader/cpdf_link_list.h"
#include "reader/cpdf_search_hits.h"
#include "reader/page_engine_work.h"
#include "text/cpdf_text.h"
#include "text/page_text_reading.h"

// Reads a page's text and links, searches it and renders it to a bitmap. Each operation takes the
// engine handle from the page, does the engine work, and wraps the outcome in a new object for the
// caller; null means failure or an argument that was refused. Text, links and search hold the
// engine lock while they touch the engine's page, whereas rendering passes the lock down to the
// drawing code. Exceptions are caught in each method and turned into a null result.
CpdfPageReader::CpdfPageReader(CpdfPage* page) noexcept
    : TearOff(static_cast<ITovPage*>(page)), page_(page) {}

ITovPage* CpdfPageReader::GetPage() { return page_; }

ITovText* CpdfPageReader::LoadText() {
  const tov::engine::EngineHandle& engine = page_->Document();
  fz_context* ctx = engine.Context();
  if (ctx == nullptr) return nullptr;
  try {
    tov::platform::Utf16String text;
    {
      // Released before the result object is made: by then the text is in a string of our own and
      // the engine is no longer needed.
      cmmAutoLock lock(engine.Lock());
      if (!tov::text::ReadPlainText(ctx, page_->EnginePage(), &text)) return nullptr;
    }
    return NewObject<CpdfText>(std::move(text));
  } catch (...) {
    return tov::engine::AtBoundary(__func__, nullptr);
  }
}

ITovLinkList* CpdfPageReader::LoadLinks() {
  const tov::engine::EngineHandle& engine = page_->Document();
  fz_context* ctx = engine.Context();
  if (ctx == nullptr) return nullptr;
  try {
    std::vector<tov::reader::LinkEntry> links;
    {
      cmmAutoLock lock(engine.Lock());
      if (!tov::reader::ReadPageLinks(ctx, engine.EngineDocument(), page_->EnginePage(), &links)) return nullptr;
    }
    return NewObject<CpdfLinkList>(std::move(links));
  } catch (...) {
    return tov::engine::AtBoundary(__func__, nullptr);
  }
}

ITovSearchHits* CpdfPageReader::Search(const tovchar_t* needle) {
  if (needle == nullptr || needle[0] == 0) return nullptr;
  const tov::engine::EngineHandle& engine = page_->Document();
  fz_context* ctx = engine.Context();
  if (ctx == nullptr) return nullptr;
  try {
    const std::string utf8 = tov::platform::Utf16ToUtf8(needle);
    std::vector<TovQuad> quads;
    std::vector<int32_t> firsts;
    // Unlike in the loading methods, the lock stays held to the end, because the engine's text
    // page is searched and dropped here as well.
    cmmAutoLock lock(engine.Lock());
    fz_stext_page* text = tov::text::SearchableText(ctx, page_->EnginePage());
    // No text for an existing engine page is a failure. Without an engine page the search goes on
    // with no text and gives a hit object with empty lists.
    if (text == nullptr && page_->EnginePage() != nullptr) return nullptr;
    bool found = true;
    try {
      if (text != nullptr) found = tov::text::FindHits(ctx, text, utf8.c_str(), &quads, &firsts);
    } catch (...) {
      // The text page is a plain engine pointer that no destructor frees, so it is dropped here
      // before the exception goes on to the outer handler.
      fz_drop_stext_page(ctx, text);
      throw;
    }
    // Dropped before found is tested, so a failed search frees it too. Dropping null does nothing,
    // which covers the page without text.
    fz_drop_stext_page(ctx, text);
    if (!found) return nullptr;
    return NewObject<CpdfSearchHits>(page_->PageIndex(), std::move(quads), std::move(firsts));
  } catch (...) {
    return tov::engine::AtBoundary(__func__, nullptr);
  }
}

ITovBitmap* CpdfPageReader::RenderAll(float zoom, int32_t whiteBackground, uint32_t flags) try {
  // A page turn's drawing: background preparation gives way meanwhile.
  const tov::engine::HostCallScope hostCall;
  // NaN and infinity are refused before the sign test, since NaN would pass a comparison with
  // zero. A flag bit other than TOV_RENDER_WIDGETS is refused rather than ignored.
  if (!std::isfinite(zoom) || zoom < 0 || (flags & ~TOV_RENDER_WIDGETS) != 0) return nullptr;
  const tov::engine::EngineHandle& engine = page_->Document();
  fz_context* ctx = engine.Context();
  fz_colorspace* bgr = engine.Bgr();
  if (ctx == nullptr || bgr == nullptr) return nullptr;
  // Made before drawing: if this allocation throws, there is no pixmap yet that would be left
  // behind. The holder gives the bitmap up on the early returns below.
  cmmReleasePtr<CpdfBitmap> bitmap(NewObject<CpdfBitmap>());
  fz_pixmap* pix = nullptr;
  // The engine draws on without a glyph, a picture or an annotation it ran
  // out of memory for: a bitmap drawn so is not given out.
  const tov::engine::ShortfallWatch memory;
  // The annotations are objects of the engine document: only their
  // recording takes its lock.
  pix = tov::reader::DrawWithAnnotations(ctx, bgr, page_->EnginePage(), page_->ContentsList(), page_->Bounds(), zoom,
                                         whiteBackground != 0, (flags & TOV_RENDER_WIDGETS) != 0, engine.Lock());
  // The watch has to be created before the drawing starts to cover all of it. A pixmap drawn while
  // memory ran short is dropped, and the caller gets null instead of an incomplete picture.
  if (pix != nullptr && memory.RanShort()) {
    fz_drop_pixmap(ctx, pix);
    pix = nullptr;
  }
  if (pix == nullptr) return nullptr;
  // The bitmap takes over the pixmap, so it must not be dropped here after this call.
  bitmap->TakePixmap(ctx, pix);
  // Detaching passes the reference on to the caller; otherwise the holder would release the bitmap
  // on return.
  return bitmap.Detach();
} catch (...) {
  return tov::engine::AtBoundary(__func__, nullptr);
}
