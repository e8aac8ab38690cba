// SPDX-License-Identifier: AGPL-3.0-or-later
// Drawing a page in 8-bit grey on white paper, in horizontal bands on the
// render threads for a large page, as the BGRA drawing does
// (page/band_drawing.h): every band replays the list, clipped to its rows,
// into its rows of one grey pixmap. The pixmap is the engine's DeviceGray
// without alpha: paper 255, and the engine turns every colour into grey as
// it draws (0.3 R + 0.59 G + 0.11 B for RGB), so a grey drawing is the luma
// of the colour drawing within a level, at a quarter of its memory.
#ifndef TOVPDF_PAGE_GREY_DRAWING_H
#define TOVPDF_PAGE_GREY_DRAWING_H

#include <mupdf/fitz.h>

namespace tov::page {

// A new DeviceGray pixmap without alpha over area, white, with list (null:
// paper only) drawn into it with ctm, in bands when the area is large.
// While the render threads draw, the calling thread first runs
// aside(asideData) when aside is not null. Null when the pixmap cannot be
// made (aside has run then too); an engine error in a band leaves what the
// band drew before it. Never throws.
fz_pixmap* DrawGreyContents(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_irect area,
                            void (*aside)(void*) noexcept, void* asideData) noexcept;

// The same in a given number of bands (for tests and benchmarks).
fz_pixmap* DrawGreyContentsInBands(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_irect area,
                                   void (*aside)(void*) noexcept, void* asideData, int bands) noexcept;

// Draws list (null: nothing) with ctm over the grey pixmap pix on the
// calling thread. Engine errors stay inside.
void DrawGreyOverlay(fz_context* ctx, fz_pixmap* pix, fz_display_list* list, fz_matrix ctm) noexcept;

}  // namespace tov::page

#endif
