// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfPage: one loaded page of a document.
//
// The document makes it (LoadPage and the other loading slots) and runs its
// page load, which loads the engine page, turns the page's annotations into
// annotation objects and records the page's own contents once into a display
// list. Render replays that list at any zoom and then draws the annotation
// objects, so the content streams are interpreted only once per page object.
//
// The page's annotation manager (ITovAnnotManager, annot/cpdf_annot_manager.h)
// is a member object: its address is what GetAnnotManager returns, valid as
// long as the page. It owns the page's annotation objects.
//
// Threads and the document lock. A page keeps its document's EngineHandle
// (engine context, engine document, document lock; no reference: the host
// releases pages before the document). The engine
// document is not thread-safe, and the background page-image export works on
// it from its own thread under the document lock. So the page code that uses
// the engine objects of the document takes that lock: the page load, the
// recording of the annotations in Render, and the destruction (dropping the
// display list and the engine page, releasing the annotation objects).
// Render draws the contents list, which is the page's own, without it (in
// bands on the render threads for a large bitmap, page/band_drawing.h): a
// host's Render waits at most for the export's interpretation of one page,
// and only when the page has annotations. The annotation manager takes the
// same lock around its own engine work.
#ifndef TOVPDF_PAGE_CPDF_PAGE_H
#define TOVPDF_PAGE_CPDF_PAGE_H

#include <mupdf/fitz.h>

#include <cstdint>

#include "annot/cpdf_annot_manager.h"
#include "engine/engine_handle.h"
#include "page/grey_drawing.h"
#include "page/prepared_page.h"
#include "object/base_object.h"
#include "object/class_names.h"
#include "tovpdf/tovpdf.h"

class CpdfPage : public cmmBaseObject<CpdfPage, ITovPage, &glszBNCpdfPage> {
 public:
  // Page pageIndex of the document that document leads to.
  CpdfPage(const tov::engine::EngineHandle& document, int32_t pageIndex);
  ~CpdfPage() override;
  CpdfPage(const CpdfPage&) = delete;
  CpdfPage& operator=(const CpdfPage&) = delete;

  // The page load, run once by the document right after construction: 0 when
  // the page is usable (also when the engine could record only part of the
  // contents), TOV_E_PAGE_LOAD when the engine page cannot be loaded or its
  // contents not recorded. Holds the document lock throughout.
  int32_t Load();
  // The page load from a page made ready in the background
  // (page/prepared_page.h): takes over its engine page, contents and
  // drawing (prepared is left empty), then loads the annotation objects.
  // 0, as Load. Holds the document lock throughout.
  int32_t LoadPrepared(tov::page::PreparedPage* prepared);

  // ITovPage
  int32_t GetBounds(StextRect* out) override;
  int32_t Reserved5() override;
  int32_t Reserved6() override;
  ITovBitmap* Render(float zoom, int32_t whiteBackground) override;
  int32_t GetPageIndex() override;
  int32_t GetLocation(PageLocation* out) override;
  ITovAnnotManager* GetAnnotManager() override;
  int32_t CopySelectionText(const StextRect* r, tovchar_t* dst, int32_t dstSize) override;
  ITovStructuredTextPage* CreateStructuredTextPage() override;

  // --- for the module's text code and the reader extension -----------------
  int32_t PageIndex() const noexcept { return pageIndex_; }
  // What the page needs of its document, as the document handed it.
  const tov::engine::EngineHandle& Document() const noexcept { return document_; }
  // The engine context of the page's document; null for a page never loaded.
  fz_context* Context() const noexcept { return document_.Context(); }
  // Borrowed: the page holds the one engine reference.
  fz_page* EnginePage() const noexcept { return enginePage_; }
  // The page rectangle in points (x0, y0, x1, y1).
  const fz_rect& Bounds() const noexcept { return bounds_; }
  // The page contents recorded at load; null when the load did not get that far.
  fz_display_list* ContentsList() const noexcept { return contents_; }
  // The page's annotation manager, which owns the page's annotation objects;
  // the page has them release their engine annotations at destruction,
  // after the engine page.
  CpdfAnnotManager& AnnotManager() noexcept { return annotations_; }
  const CpdfAnnotManager& AnnotManager() const noexcept { return annotations_; }
  // The contents drawn in the background for the first drawing of a page
  // loaded from a prepared one, when it is at zoom in format (the caller
  // owns it then); null otherwise. Each drawing asks: the first one at
  // another zoom or format lets it go.
  fz_pixmap* TakePreparedDrawing(tov::page::PreparedFormat format, float zoom) noexcept;
  // How the contents are drawn for a grey result (page/grey_drawing.h):
  // whether they paint colour and can lower alpha, found once per page when
  // the recording did not find out.
  tov::page::GreyWay GreyContentsWay() noexcept;

 private:
  // Drops the display list and the engine page (engine work: under the
  // document lock when there is a document).
  void DropEngineState(fz_context* ctx) noexcept;

  int32_t pageIndex_;
  tov::engine::EngineHandle document_;
  fz_page* enginePage_ = nullptr;
  fz_rect bounds_ = {0, 0, 100, 100};
  fz_display_list* contents_ = nullptr;
  // Whether drawing contents_ can lower alpha (page/alpha_probe.h): -1
  // until the first Render on white finds out.
  int8_t contentsCanLowerAlpha_ = -1;
  // Whether contents_ paints colour (page/colour_probe.h): -1 until a grey
  // drawing finds out.
  int8_t contentsPaintColour_ = -1;
  // The contents drawn in the background (LoadPrepared), until the first
  // drawing takes it or lets it go.
  fz_pixmap* preparedDrawing_ = nullptr;
  tov::page::PreparedFormat preparedFormat_ = tov::page::PreparedFormat::kNone;
  float preparedZoom_ = 0;
  CpdfAnnotManager annotations_;
};

#endif
