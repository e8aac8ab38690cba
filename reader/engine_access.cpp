// SPDX-License-Identifier: AGPL-3.0-or-later
#include "reader/engine_access.h"

namespace tov::reader {

// Gathers the engine pointers and plain values of a document or page into one struct. A null
// argument yields the struct's defaults, such as pageCount 0 or index -1, so callers can test for
// a null ctx.
DocumentSide SideOf(CpdfDocument* document) noexcept {
  DocumentSide side;
  if (document == nullptr) return side;
  const tov::engine::EngineHandle access = document->Access();
  side.ctx = access.Context();
  side.doc = access.EngineDocument();
  side.lock = access.Lock();
  side.pageCount = document->GetPageCount();
  return side;
}

PageSide SideOf(CpdfPage* page) noexcept {
  PageSide side;
  if (page == nullptr) return side;
  // Context, engine document and lock all come from the page's own document, so they belong
  // together.
  const tov::engine::EngineHandle& access = page->Document();
  side.ctx = access.Context();
  side.bgr = access.Bgr();
  side.doc = access.EngineDocument();
  side.lock = access.Lock();
  side.page = page->EnginePage();
  side.contents = page->ContentsList();
  side.bounds = page->Bounds();
  side.index = page->PageIndex();
  return side;
}

}  // namespace tov::reader
