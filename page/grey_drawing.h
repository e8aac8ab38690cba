// SPDX-License-Identifier: AGPL-3.0-or-later
// Drawing a page in 8-bit grey on white paper, in horizontal bands on the
// render threads for a large page, as the BGRA drawing does
// (page/band_drawing.h): every band replays the list, clipped to its rows,
// into its rows of one pixmap.
//
// A grey page (page/colour_probe.h) is drawn straight into the engine's
// DeviceGray without alpha, paper 255: the engine's arithmetic on one
// channel instead of three, so each pixel is the one sample that the BGRA
// drawing repeats three times, at a quarter of the memory. A page that
// paints colour is drawn in colour as ITovPage::Render draws it on white
// and turned into its luma (0.299 R + 0.587 G + 0.114 B, page/luma_rows.h):
// band by band, each into BGRA of its own and its luma taken on its thread;
// or, when annotations are to be drawn over it, into a whole BGRA page as
// Render's, whose luma is taken once they are. Either way the grey is the
// luma of Render's pixel.
#ifndef TOVPDF_PAGE_GREY_DRAWING_H
#define TOVPDF_PAGE_GREY_DRAWING_H

#include <mupdf/fitz.h>

#include <cstdint>

#include "page/band_drawing.h"

namespace tov::page {

// How a list is drawn for a grey result.
struct GreyWay {
  bool colour = false;           // the list paints colour: drawn in BGRA, then its luma
  bool canLowerAlpha = true;     // CanLowerAlpha of the list (for the BGRA drawing)
  fz_colorspace* bgr = nullptr;  // the module's BGR colour space (for the BGRA drawing)
};

// How many bands a grey drawing of width x height pixels is drawn in
// straight into grey: half of BandCount's, one band a render thread. Grey
// painting costs a quarter of BGRA's, and what the bands share (replaying
// the list, the glyph cache's lock) then weighs more: on a text page at
// zoom 2 with four threads, 0.67 ms in eight bands against 0.45 to 0.55 in
// four or two (BGRA, in eight: 0.6 to 0.7).
int GreyBandCount(int width, int height) noexcept;

// A new DeviceGray pixmap without alpha over area, white, with list (null:
// paper only) drawn into it with ctm, in GreyBandCount bands.
// While the render threads draw, the calling thread first runs
// aside(asideData) when aside is not null. Null when the pixmap cannot be
// made (aside has run then too); an engine error in a band leaves what the
// band drew before it. Never throws.
fz_pixmap* DrawGreyContents(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_irect area,
                            void (*aside)(void*) noexcept, void* asideData) noexcept;

// The same in a given number of bands (for tests and benchmarks).
fz_pixmap* DrawGreyContentsInBands(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_irect area,
                                   void (*aside)(void*) noexcept, void* asideData, int bands) noexcept;

// The contents of a grey result drawn the way `way` says: a DeviceGray
// pixmap as DrawGreyContents makes it; for colour with an overlay to come
// (annotations), a BGRA one on white as Render makes it; for colour
// without one, a DeviceGray one whose every band was drawn in colour and
// turned into its luma at once (page/band_drawing.h, DrawGreyBands). To be finished with DrawGreyOverlay (if there is
// anything to draw over it) and then FinishGrey. Null as DrawGreyContents.
// Without an overlay, rowsDone (when not null) is called with rowsData on
// each band's thread once its grey rows are drawn (page/band_drawing.h).
fz_pixmap* DrawContentsForGrey(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_irect area,
                               const GreyWay& way, bool overlay, void (*aside)(void*) noexcept, void* asideData,
                               BandRowsDone rowsDone = nullptr, void* rowsData = nullptr) noexcept;

// A new pixmap over area for DrawContentsForGrey's drawing (grey, or BGRA
// for colour), not yet cleared; null when it cannot be made.
fz_pixmap* NewPixmapForGrey(fz_context* ctx, fz_irect area, const GreyWay& way) noexcept;

// Draws list (null: nothing) with ctm over pix, as DrawContentsForGrey made
// it, on the calling thread, as Render draws its annotations: over BGRA as
// Render does; over grey straight when the list is grey, else on a BGR copy
// of the part it marks whose luma is then put back. Engine errors stay
// inside.
void DrawGreyOverlay(fz_context* ctx, fz_pixmap* pix, fz_display_list* list, fz_matrix ctm) noexcept;

// The grey result of pix as DrawContentsForGrey made it: pix itself when it
// is grey; for BGRA a new DeviceGray pixmap with its luma, made in parts on
// the render threads when it is large (pix is dropped). Null when that
// cannot be made (pix is dropped too). Never throws.
fz_pixmap* FinishGrey(fz_context* ctx, fz_pixmap* pix) noexcept;

}  // namespace tov::page

#endif
