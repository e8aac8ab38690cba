// SPDX-License-Identifier: AGPL-3.0-or-later
// Where a page's bands may meet so that every band draws exactly the pixels
// that one band over the whole page draws.
//
// The engine's draw device clips what it draws to its target, and some of
// its drawing depends on where that clip begins:
// - the rasteriser clips each path edge to the target's rows and starts the
//   clipped edge again at the cut (a slanted edge steps differently from
//   there on; an upright edge does not);
// - a picture's rows are found by stepping from the first row of the clip,
//   and a shading, a tiling, a large glyph drawn as a path and a Type3
//   glyph drawn directly are clipped the same way;
// - a picture decoded for the rows of one band only would be sampled from
//   another grid.
// Whole glyphs from the glyph cache, upright and level edges (rectangles,
// rules) and the blending of groups and masks are the same whoever draws
// them. So a band edge may lie only on a row that no slanted path edge, no
// stroke, no picture, shading, tiling or uncached glyph crosses: BandRows
// replays the list once and picks, near each of the evenly spaced rows, the
// nearest row that none of them crosses. A page with nothing of the kind
// (text and rules) is cut evenly; a page covered by one picture (a scan) is
// drawn in one band.
#ifndef TOVPDF_PAGE_BAND_PLAN_H
#define TOVPDF_PAGE_BAND_PLAN_H

#include <mupdf/fitz.h>

namespace tov::page {

// The most bands BandRows plans.
constexpr int kMaxPlannedBands = 64;

// The rows at which the bands of area meet, for at most `bands` bands.
// Params:  list, the display list to draw (not null) with ctm into area;
//          bands, how many bands are wanted (>= 1; at most
//          kMaxPlannedBands are planned); minRows, the fewest rows a band
//          may have; rows, room for kMaxPlannedBands + 1 values.
// Returns: the number of bands n (>= 1), with rows[0 .. n] their
//          boundaries, ascending: area.y0, the cuts, area.y1. One band when
//          no row may be cut; engine errors and a lack of memory stay inside
//          and give one band.
int BandRows(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_irect area, int bands, int minRows,
             int* rows) noexcept;

}  // namespace tov::page

#endif
