// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf_prepare.h - the next page ready before it is turned.
//
// A reader mostly turns to the next page. The host tells the module which
// page it shows, at what zoom (or into what size), in which form it draws
// pages and which way the reader goes; on a thread of lower priority the
// module then loads and interprets the neighbours (the next page first,
// then the previous one) and draws the next one as the host will draw it.
// ITovDocument::LoadPage of a prepared page takes the preparation over, and
// the page's first drawing in the prepared form (ITovPage::Render,
// ITovEpaper::RenderGrey) at the prepared zoom takes the drawing: the same
// bytes as a drawing of an unprepared page, the page's annotations drawn
// over it as they are at that moment.
//
// This is an extension, like tovpdf_reader.h: it changes nothing of the
// other headers. Everything here is reached through one more export,
// TovGetPagePreparer, and the interface below. The binary contract is the
// one of tovpdf.h: slot N is the N-th virtual function declared, the
// IBaseObject slots first; the destructor slot comes last; records are
// plain data with the layout declared here.
//
//   ITovPagePreparer* prep = TovGetPagePreparer();         // borrowed, never released
//   TovPageView view = {sizeof view, 0, 2.0f, 0, 0, TOV_VIEW_BGRA, 1};
//   prep->SetView(doc, &view);                             // showing page 1, reading forward
//   ... the reader reads; page 2 is made ready meanwhile ...
//   ITovPage* page = doc->LoadPage(1);                     // takes the prepared page
//   ITovBitmap* bitmap = page->Render(2.0f, 1);            // takes its drawing
//   view.pageIndex = 1;
//   prep->SetView(doc, &view);                             // page 3 next
//
// Rules:
//  * Work for pages that a new view does not want stops, and what was made
//    for them goes; a jump elsewhere costs the host nothing but that.
//  * Memory: at most the two neighbours, each with its recorded contents,
//    and the drawing of the next page; SetBudget lowers that.
//  * The work gives way to the host: it runs below normal priority, waits
//    while the host loads or draws a page, and lets go of the document at
//    once when a host call wants it.
//  * An annotation added, changed or removed on a prepared page shows in its
//    next drawing: annotations are never part of what is prepared.
//  * Releasing the document stops the work, from any thread at any moment;
//    the module calls nothing of the host from it but the message callback
//    (TovSetMessageCallback: the engine's warnings about a damaged page it
//    prepares come from this thread). Changing the pages
//    (tovpdf_pages.h) drops everything prepared until the next SetView.
//  * Documents: those this module made and that are alive (looked up among
//    the live documents, never read through before they are found): any
//    other pointer gives TOV_E_INVALIDARG.
//
// Threads: as for the core, the host calls from one thread at a time.
#ifndef TOVPDF_TOVPDF_PREPARE_H
#define TOVPDF_TOVPDF_PREPARE_H

#include "tovpdf/tovpdf.h"

// TovPageView::format: the form in which the host draws pages.
enum : uint32_t {
  TOV_VIEW_BGRA = 0u,              // ITovPage::Render on white (whiteBackground 1)
  TOV_VIEW_BGRA_TRANSPARENT = 1u,  // ITovPage::Render on transparent black (0)
  TOV_VIEW_GREY8 = 2u,             // ITovEpaper::RenderGrey, 8 bits, any options
  TOV_VIEW_GREY4 = 3u,             // ITovEpaper::RenderGrey, 4 bits, any options
};

// ITovPagePreparer::GetPreparedState bits.
enum : uint32_t {
  TOV_PREPARED_INTERPRETED = 1u,  // loaded and its contents recorded
  TOV_PREPARED_DRAWN = 2u,        // drawn at the view's zoom in its form too
};

// What the host shows and how.
struct TovPageView {
  // sizeof(TovPageView). Smaller: TOV_E_INVALIDARG.
  uint32_t size;
  // The page shown (0-based); -1 shows none: nothing is prepared.
  int32_t pageIndex;
  // The zoom at which the host draws every page (one pixel a point at 1).
  // 0: each page at the largest zoom that fits it into fitWidth x
  // fitHeight pixels, min(fitWidth / width, fitHeight / height) in 32-bit
  // floats, with width and height the page's ITovPage::GetBounds (right -
  // left, bottom - top). Negative, infinite or NaN: TOV_E_INVALIDARG.
  float zoom;
  float fitWidth;   // with zoom 0: above 0 and finite, else TOV_E_INVALIDARG
  float fitHeight;
  uint32_t format;    // TOV_VIEW_*
  int32_t direction;  // 1 the reader goes forward (the next page is pageIndex + 1), -1 backward
};

// The entry point (TovGetPagePreparer). Borrowed: never release it (AddRef
// and Release work but never destroy it).
struct ITovPagePreparer : IBaseObject {
  // 4: the version of this extension's tables: 1.
  virtual int32_t GetVersion() = 0;
  // 5: the page that document shows and how (see TovPageView): the module
  // prepares its neighbours from now on. TOV_DONE; TOV_E_INVALIDARG for a
  // document that is not a live document of this module, a null view or
  // one that breaks the rules above (a page index outside the document,
  // below -1; a direction other than 1 and -1; an unknown format);
  // TOV_FAILED when the work cannot be started (no thread, no memory).
  virtual int32_t SetView(ITovDocument* document, const TovPageView* view) = 0;
  // 6: the budget of document's preparation: pages prepared at most (0
  // prepares nothing, 1 the next page only, 2 also the previous one, the
  // default) and the bytes that the prepared drawing may take, as it is
  // held (four bytes a pixel; a grey drawing of a page that paints no
  // colour one) (0: no limit beyond the one drawing; a drawing that would
  // take more is not made). What no longer fits goes at once. TOV_DONE;
  // TOV_E_INVALIDARG for a document as in slot 5, pages outside 0 .. 2 or
  // negative bytes.
  virtual int32_t SetBudget(ITovDocument* document, int32_t pages, int64_t drawingBytes) = 0;
  // 7: stops the work and drops everything prepared for document: nothing
  // is prepared until the next SetView. TOV_DONE; TOV_E_INVALIDARG as in
  // slot 5.
  virtual int32_t StopPreparing(ITovDocument* document) = 0;
  // 8: what is ready of page pageIndex of document at this moment:
  // TOV_PREPARED_* bits in *state (0: nothing). With waitMs above 0 it
  // first waits up to that many milliseconds for the work of the view to
  // be done (for hosts that measure, and for tests). TOV_DONE;
  // TOV_E_INVALIDARG as in slot 5 or for a null state.
  virtual int32_t GetPreparedState(ITovDocument* document, int32_t pageIndex, int32_t waitMs,
                                   uint32_t* state) = 0;

 protected:
  virtual ~ITovPagePreparer() = default;  // 9
};

extern "C" {
// The preparation extension's entry point. Borrowed (no reference). Null
// only when the module cannot start its engine.
TOVPDF_EXPORT ITovPagePreparer* TOVPDF_CALL TovGetPagePreparer(void);
}

#endif  // TOVPDF_TOVPDF_PREPARE_H
