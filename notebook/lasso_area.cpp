// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/lasso_area.h"

#include <algorithm>
#include <cmath>

namespace tov::notebook {

namespace {

// At most this many bands, and at most about this many band entries per
// edge before the bands are made fewer (a self-crossing lasso of long
// edges spans every band with each).
constexpr size_t kMaxBands = 1024;
constexpr size_t kEntriesPerEdge = 16;

// The side of c from the line a..b: above 0 to the left, below 0 to the
// right, 0 on it.
double Side(double ax, double ay, double bx, double by, double cx, double cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

bool Opposite(double u, double v) { return (u > 0 && v < 0) || (u < 0 && v > 0); }

}  // namespace

bool LassoArea::IsUsable(const std::vector<fz_point>& points) noexcept {
  if (points.size() < 3) return false;
  for (const fz_point& p : points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

LassoArea::LassoArea(const std::vector<fz_point>& points) {
  if (!IsUsable(points)) return;
  minX_ = maxX_ = points[0].x;
  minY_ = maxY_ = points[0].y;
  for (const fz_point& p : points) {
    minX_ = std::min<double>(minX_, p.x);
    maxX_ = std::max<double>(maxX_, p.x);
    minY_ = std::min<double>(minY_, p.y);
    maxY_ = std::max<double>(maxY_, p.y);
  }
  edges_.reserve(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    const fz_point a = points[i];
    const fz_point b = points[(i + 1) % points.size()];
    // A level edge is crossed by no ray of the half-open rule, but a
    // segment can cross it.
    if (a.y <= b.y) edges_.push_back(Edge{a.x, a.y, b.x, b.y});
    else edges_.push_back(Edge{b.x, b.y, a.x, a.y});
  }
  const double height = maxY_ - minY_;
  size_t bands = std::min(kMaxBands, std::max<size_t>(1, edges_.size() / 2));
  if (!(height > 0)) bands = 1;
  for (;;) {
    bandHeight_ = bands > 1 ? height / static_cast<double>(bands) : 1;
    if (!(bandHeight_ > 0) || !std::isfinite(bandHeight_)) {
      bands = 1;
      bandHeight_ = 1;
    }
    bandStart_.assign(bands + 1, 0);
    size_t entries = 0;
    for (const Edge& e : edges_) entries += (bands == 1 ? 0 : BandOf(e.y1) - BandOf(e.y0)) + 1;
    if (bands == 1 || entries <= kEntriesPerEdge * edges_.size() + 4096) break;
    bands /= 2;
  }
  // Counted, then filled (one array for all bands).
  for (const Edge& e : edges_)
    for (size_t b = BandOf(e.y0), last = BandOf(e.y1); b <= last; ++b) ++bandStart_[b + 1];
  for (size_t b = 0; b < bands; ++b) bandStart_[b + 1] += bandStart_[b];
  bandEdges_.resize(bandStart_[bands]);
  std::vector<uint32_t> next(bandStart_.begin(), bandStart_.end() - 1);
  for (size_t i = 0; i < edges_.size(); ++i) {
    const Edge& e = edges_[i];
    for (size_t b = BandOf(e.y0), last = BandOf(e.y1); b <= last; ++b)
      bandEdges_[next[b]++] = static_cast<uint32_t>(i);
  }
}

size_t LassoArea::BandOf(double y) const noexcept {
  const size_t bands = bandStart_.size() - 1;
  if (bands <= 1) return 0;
  const double at = (y - minY_) / bandHeight_;
  if (!(at > 0)) return 0;
  if (at >= static_cast<double>(bands - 1)) return bands - 1;
  return static_cast<size_t>(at);
}

bool LassoArea::Contains(double x, double y) const noexcept {
  if (bandStart_.empty() || !(x >= minX_ && x <= maxX_ && y >= minY_ && y <= maxY_)) return false;
  const size_t band = BandOf(y);
  bool inside = false;
  for (uint32_t k = bandStart_[band]; k < bandStart_[band + 1]; ++k) {
    const Edge& e = edges_[bandEdges_[k]];
    if (y < e.y0 || y >= e.y1) continue;
    // Where the edge is at height y, compared without dividing when the
    // point is clearly to one side.
    if (x >= e.x0 && x >= e.x1) continue;
    if (x < e.x0 && x < e.x1) {
      inside = !inside;
      continue;
    }
    const double xi = e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
    if (xi > x) inside = !inside;
  }
  return inside;
}

bool LassoArea::ContainsSegment(fz_point a, fz_point b) const noexcept {
  if (!Contains(a.x, a.y) || !Contains(b.x, b.y)) return false;
  if (a.x == b.x && a.y == b.y) return true;
  const double lowY = std::min<double>(a.y, b.y), highY = std::max<double>(a.y, b.y);
  const double lowX = std::min<double>(a.x, b.x), highX = std::max<double>(a.x, b.x);
  for (size_t band = BandOf(lowY), last = BandOf(highY); band <= last; ++band)
    for (uint32_t k = bandStart_[band]; k < bandStart_[band + 1]; ++k) {
      const Edge& e = edges_[bandEdges_[k]];
      if (e.y1 < lowY || e.y0 > highY || std::max(e.x0, e.x1) < lowX || std::min(e.x0, e.x1) > highX) continue;
      if (Opposite(Side(e.x0, e.y0, e.x1, e.y1, a.x, a.y), Side(e.x0, e.y0, e.x1, e.y1, b.x, b.y)) &&
          Opposite(Side(a.x, a.y, b.x, b.y, e.x0, e.y0), Side(a.x, a.y, b.x, b.y, e.x1, e.y1)))
        return false;
    }
  return true;
}

}  // namespace tov::notebook
