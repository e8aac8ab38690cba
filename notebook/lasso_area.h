// SPDX-License-Identifier: AGPL-3.0-or-later
// LassoArea: the inside of a closed polyline by the even-odd rule, for
// selecting notes with a lasso.
//
// A point is inside when a ray from it to the right crosses the polyline's
// edges (the last point joined to the first) an odd number of times; an
// edge counts for the points whose y lies in [lower y, upper y) of its ends,
// so a ray through a vertex counts it once. A lasso that crosses itself
// leaves out what it wraps twice.
//
// The edges are sorted into horizontal bands once, so that a point tries
// only the edges of its band: selecting among a page of strokes with a
// lasso of some hundred points costs a few edges per stroke point. The
// arithmetic is in double precision: any finite float coordinates work.
#ifndef TOVPDF_NOTEBOOK_LASSO_AREA_H
#define TOVPDF_NOTEBOOK_LASSO_AREA_H

#include <mupdf/fitz.h>

#include <cstdint>
#include <vector>

namespace tov::notebook {

class LassoArea {
 public:
  // The area of the polyline of points (page space). Call IsUsable first:
  // an area of fewer than three points or with a coordinate that is not
  // finite holds nothing. Throws std::bad_alloc.
  explicit LassoArea(const std::vector<fz_point>& points);

  // True for at least three points, every coordinate finite.
  static bool IsUsable(const std::vector<fz_point>& points) noexcept;

  // True when (x, y) is inside (even-odd). A coordinate that is not finite
  // is outside.
  bool Contains(double x, double y) const noexcept;

  // True when the segment a..b lies inside: both ends inside and no edge of
  // the polyline crossing it (touching it at a point does not count).
  bool ContainsSegment(fz_point a, fz_point b) const noexcept;

  // The polyline's bounds: nothing outside them is inside.
  double MinX() const noexcept { return minX_; }
  double MaxX() const noexcept { return maxX_; }
  double MinY() const noexcept { return minY_; }
  double MaxY() const noexcept { return maxY_; }

 private:
  struct Edge {
    double x0, y0, x1, y1;  // y0 <= y1; a level edge is crossed by no ray
  };
  size_t BandOf(double y) const noexcept;

  std::vector<Edge> edges_;
  // The edges of band b: bandEdges_[bandStart_[b] .. bandStart_[b + 1]).
  std::vector<uint32_t> bandStart_;
  std::vector<uint32_t> bandEdges_;
  double minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
  double bandHeight_ = 1;
};

}  // namespace tov::notebook

#endif
