// SPDX-License-Identifier: AGPL-3.0-or-later
// Cutting a pen stroke where an eraser went over it.
//
// The eraser is a polyline with a radius: the area it swept is the union of
// the capsules around its segments (every point no farther than the radius
// from a segment), or the disc around its one point. A stroke, a polyline
// too, is cut exactly where it enters and where it leaves that area: the
// crossings are computed on each of the stroke's segments, so a thin eraser
// through a sparse stroke cuts it even where no sample of the stroke lies
// inside. What lies outside the area survives as runs: polylines that start
// and end at a crossing (or at an end of the stroke) and keep the stroke's
// own points in between.
//
// The boundary counts as inside: a stroke that only touches the area is cut
// there, but a gap of no length is no gap, so a stroke that is merely
// tangent to it comes through whole.
//
// The arithmetic is in double precision, so coordinates up to the largest
// float square without overflow.
#ifndef TOVPDF_NOTEBOOK_STROKE_CUT_H
#define TOVPDF_NOTEBOOK_STROKE_CUT_H

#include <mupdf/fitz.h>

#include <cstdint>
#include <vector>

namespace tov::notebook {

// The eraser: its points (page space) and its radius.
struct Eraser {
  std::vector<fz_point> points;
  double radius = 0;
};

// True for an eraser that can erase: at least one point, every coordinate
// finite, and a finite radius above 0.
bool IsUsableEraser(const Eraser& eraser) noexcept;

// What became of one stroke.
struct CutResult {
  bool touched = false;                    // false: the stroke is as it was (runs empty)
  std::vector<std::vector<fz_point>> runs;  // with touched: what survives, in stroke order
};

// Cuts the stroke of count points by the eraser (IsUsableEraser). A stroke
// of one point is either wholly inside (touched, no run) or untouched.
// Throws std::bad_alloc.
CutResult CutStroke(const fz_point* points, int32_t count, const Eraser& eraser);

}  // namespace tov::notebook

#endif
