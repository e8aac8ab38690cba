// SPDX-License-Identifier: AGPL-3.0-or-later
// Drawing a page's display list into a BGRA pixmap, in horizontal bands on
// the render threads when the pixmap is large enough to pay for them.
//
// Every band replays the whole list, clipped to its rows, into the band's
// rows of the one pixmap, on its own thread and engine context; nothing is
// copied afterwards. The bands meet only on rows where every band draws
// exactly what one band over the whole pixmap draws (page/band_plan.h), and
// pictures are decoded whole, once, in the engine's store
// (engine/image_decoding.h): a page draws the same bytes whatever the
// number of bands or threads. tests/page/band_identity_threads_test holds
// that to byte equality.
//
// White background, opaque: every alpha byte 255. A list that could lower
// alpha (transparency groups, soft masks, pictures with alpha of their own:
// page/alpha_probe.h) is drawn into pixmaps without alpha, an opaque
// backdrop, and then widened in place to BGRA; any other list is drawn
// straight into the BGRA rows cleared to opaque white, which keeps alpha at
// 255 and costs no second pass over the pixels.
#ifndef TOVPDF_PAGE_BAND_DRAWING_H
#define TOVPDF_PAGE_BAND_DRAWING_H

#include <mupdf/fitz.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/engine_call.h"

namespace tov::page {

// A render is split into bands when its pixmap has at least this many
// pixels (a letter page from zoom 1.75 up). Below that, waking the render
// threads and each band's replay of the list cost about what they save:
// measured with four threads (a sweep of zooms and band counts on the
// pages of bench/band_bench), a text page at zoom 1 (485,000 pixels) drew in 0.8 ms in one band
// and 0.95 to 1.1 ms in two to eight; at zoom 1.5 (1.1 million) 1.3 against
// 1.4 ms; at zoom 2.5 (three million) 2.5 ms against 1.7 ms in eight bands.
constexpr int64_t kMinBandedPixels = 1500 * 1000;
// Bands per render thread: more bands than threads even out pages whose
// drawing sits in a few bands (a figure, a picture), and each band's replay
// is cheap once the glyphs outside it are left out (band_filter_device.h).
// Measured on the dense fixture at zoom 2.5 with four threads: 49 ms in one
// band, 48 in four, 30 in eight, 22 in twelve; on text pages eight bands
// were the best by a little.
constexpr int kBandsPerThread = 2;
// A band has at least this many rows.
constexpr int kMinBandRows = 32;

// How many bands a pixmap of width x height is drawn in: 1 below the
// threshold or with banding off, else kBandsPerThread per render thread,
// fewer when the bands would get thinner than kMinBandRows.
int BandCount(int width, int height) noexcept;

// Draws list (null: background only) with ctm into pix, a pixmap in a BGR
// colour space with alpha, or in grey without alpha, and no separations,
// whose bounding box is the area to draw: on opaque white when white is true (every alpha 255), else
// on transparent black. canLowerAlpha: CanLowerAlpha of the list (the
// caller keeps it with the list). Every sample is written: what an engine error
// stopped a band from drawing shows the background. While the render threads
// draw their bands, the calling thread first runs aside(asideData) when
// aside is not null (the page's annotation recording), then draws bands too.
// Engine errors stay inside; never throws. True when every band was drawn
// to its end; false when an engine error stopped one (or the pixmap's
// samples are missing).
bool DrawContents(fz_context* ctx, fz_pixmap* pix, fz_display_list* list, fz_matrix ctm, bool white,
                  bool canLowerAlpha, void (*aside)(void*) noexcept, void* asideData) noexcept;

// DrawContents in a given number of bands (at most one per row): on the
// render threads and the calling thread, or one after the other on the
// calling thread when there are no render threads. For tests and
// benchmarks; DrawContents picks the number itself.
bool DrawContentsInBands(fz_context* ctx, fz_pixmap* pix, fz_display_list* list, fz_matrix ctm, bool white,
                         bool canLowerAlpha, void (*aside)(void*) noexcept, void* asideData, int bands) noexcept;

// DrawContents on white for a grey result: grey is a DeviceGray pixmap
// without alpha, and each band is drawn as DrawContents draws it (in bgr,
// canLowerAlpha as there) into BGRA pixels of the band's own, whose luma
// (page/luma_rows.h) then goes into the band's rows of grey, on the band's
// thread while its pixels are at hand. Returns as DrawContents.
bool DrawContentsAsLuma(fz_context* ctx, fz_pixmap* grey, fz_display_list* list, fz_matrix ctm, fz_colorspace* bgr,
                        bool canLowerAlpha, void (*aside)(void*) noexcept, void* asideData) noexcept;
// The same in a given number of bands (for tests and benchmarks).
bool DrawContentsAsLumaInBands(fz_context* ctx, fz_pixmap* grey, fz_display_list* list, fz_matrix ctm,
                               fz_colorspace* bgr, bool canLowerAlpha, void (*aside)(void*) noexcept,
                               void* asideData, int bands) noexcept;

// Called on a band's thread once rows top .. bottom - 1 (device rows: pix->y
// is the first) of pix are drawn; bands cover the rows once each.
using BandRowsDone = void (*)(void* data, const fz_pixmap* pix, int top, int bottom) noexcept;

// DrawContents on white into the grey pixmap grey: straight when bgr is
// null, else as DrawContentsAsLuma; after each band rowsDone (when not
// null) with rowsData. In `bands` bands at most (BandCount for the usual
// number). Returns as DrawContents.
bool DrawGreyBands(fz_context* ctx, fz_pixmap* grey, fz_display_list* list, fz_matrix ctm, fz_colorspace* bgr,
                   bool canLowerAlpha, void (*aside)(void*) noexcept, void* asideData, BandRowsDone rowsDone,
                   void* rowsData, int bands) noexcept;

// DrawContents in one band on the calling thread with the caller's progress
// record: its abort field stops the drawing (the pixmap then holds part of
// it). For background work that a host call may cancel.
void DrawContentsStoppable(fz_context* ctx, fz_pixmap* pix, fz_display_list* list, fz_matrix ctm, bool white,
                           bool canLowerAlpha, fz_cookie* cookie) noexcept;

// Draws list with ctm over pix (as DrawContents made it, BGR or grey) on
// the calling thread. On white the drawing is opaque too: for a list that could lower
// alpha the area that it marks is drawn without alpha and widened back, so
// every alpha stays 255.
// Engine errors stay inside (what was drawn before one stays). True when the
// list was drawn to its end (or there was nothing to draw), false when an
// engine error stopped it.
bool DrawOverlay(fz_context* ctx, fz_pixmap* pix, fz_display_list* list, fz_matrix ctm, bool white) noexcept;

// Draws list with ctm into target, clipped to area, on the calling thread,
// through a picture guard (pictures that share decoders are decoded one at
// a time). True when drawn to the end; an engine error keeps what was drawn
// before it.
bool DrawList(fz_context* ctx, fz_pixmap* target, fz_display_list* list, fz_matrix ctm, fz_irect area,
              fz_cookie* cookie) noexcept;

// The part of pixArea that list marks when drawn with ctm, with a margin of
// two pixels so that no edge is cut where the part ends, as a new pixmap in
// colorspace without alpha (not cleared): what an overlay that must not
// draw straight into the pixmap is drawn into. Null when the list marks
// nothing there or the pixmap cannot be made; *ok false when an engine error
// stopped the measuring. Never throws.
fz_pixmap* NewMarkedPart(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_irect pixArea,
                         fz_colorspace* colorspace, fz_cookie* cookie, bool* ok) noexcept;

// Ends the use of a device from the `always` part of an engine call: closes
// it when the work did not get to that (an error stopped it), then drops it.
void FinishDevice(fz_context* ctx, fz_device* dev, bool closed) noexcept;

// Records into a new display list what run(dev, cookie) sends to a device
// (the annotations a drawing draws over the contents). Returns the list,
// null when none could be made; an engine error inside run keeps what was
// recorded before it, as drawing straight into a pixmap would. run is
// engine work (engine/engine_call.h).
template <class Run>
fz_display_list* RecordList(fz_context* ctx, Run&& run) noexcept {
  fz_display_list* recorded = nullptr;
  fz_device* dev = nullptr;
  bool closed = false;
  fz_cookie cookie;
  std::memset(&cookie, 0, sizeof cookie);
  EngineTry(
      ctx,
      [&] {
        recorded = fz_new_display_list(ctx, fz_infinite_rect);
        dev = fz_new_list_device(ctx, recorded);
        run(dev, &cookie);
        fz_close_device(ctx, dev);
        closed = true;
      },
      [&] { FinishDevice(ctx, dev, closed); });
  return recorded;
}

}  // namespace tov::page

#endif
