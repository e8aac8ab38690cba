// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/stroke_cut.h"

#include <algorithm>
#include <cmath>

namespace tov::notebook {

namespace {

// A gap or a run shorter than this (in page units) is taken for none: it is
// what rounding leaves where a stroke only touches the eraser's edge.
constexpr double kNoLength = 1e-6;

struct Vec {
  double x, y;
};

Vec V(fz_point p) { return Vec{p.x, p.y}; }

// The parameter interval [*lo, *hi] of the line a + t (b - a) that lies in
// the disc of radius r around c; false when the line misses it.
bool LineInDisc(Vec a, Vec d, Vec c, double r, double* lo, double* hi) {
  const double fx = a.x - c.x, fy = a.y - c.y;
  const double A = d.x * d.x + d.y * d.y;
  const double B = 2 * (fx * d.x + fy * d.y);
  const double C = fx * fx + fy * fy - r * r;
  if (A == 0) {
    if (C > 0) return false;
    *lo = -INFINITY;
    *hi = INFINITY;
    return true;
  }
  const double disc = B * B - 4 * A * C;
  if (disc < 0) return false;
  const double s = std::sqrt(disc);
  *lo = (-B - s) / (2 * A);
  *hi = (-B + s) / (2 * A);
  return true;
}

// Clips [*lo, *hi] to where n . (a + t d) - k lies in [min, max].
bool ClipSlab(Vec a, Vec d, Vec n, double min, double max, double* lo, double* hi) {
  const double base = n.x * a.x + n.y * a.y;
  const double rate = n.x * d.x + n.y * d.y;
  if (rate == 0) return base >= min && base <= max;
  double t0 = (min - base) / rate, t1 = (max - base) / rate;
  if (t0 > t1) std::swap(t0, t1);
  *lo = std::max(*lo, t0);
  *hi = std::min(*hi, t1);
  return *lo <= *hi;
}

// One segment of the eraser, worked out once for every stroke segment that
// is tested against it: its ends, its direction and normal, where it lies
// along and across them, and its box grown by the radius.
struct Capsule {
  Vec e0, e1;
  double r;
  bool hasAxis;
  Vec u, n;
  double along, across, length;
  double minX, minY, maxX, maxY;
};

Capsule MakeCapsule(Vec e0, Vec e1, double r) {
  Capsule c{};
  c.e0 = e0;
  c.e1 = e1;
  c.r = r;
  const Vec axis{e1.x - e0.x, e1.y - e0.y};
  c.length = std::hypot(axis.x, axis.y);
  c.hasAxis = c.length > 0;
  if (c.hasAxis) {
    c.u = Vec{axis.x / c.length, axis.y / c.length};
    c.n = Vec{-c.u.y, c.u.x};
    c.along = c.u.x * e0.x + c.u.y * e0.y;
    c.across = c.n.x * e0.x + c.n.y * e0.y;
  }
  c.minX = std::min(e0.x, e1.x) - r;
  c.maxX = std::max(e0.x, e1.x) + r;
  c.minY = std::min(e0.y, e1.y) - r;
  c.maxY = std::max(e0.y, e1.y) + r;
  return c;
}

// The parameter interval of segment a..b (t in 0..1) inside the capsule. The
// capsule is convex, so this is one interval: the union of the intervals in
// its two end discs and in its rectangle. A segment whose box misses the
// capsule's box misses the capsule (the box holds it whole).
bool SegmentInCapsule(Vec a, Vec b, const Capsule& c, double* lo, double* hi) {
  if (std::max(a.x, b.x) < c.minX || std::min(a.x, b.x) > c.maxX || std::max(a.y, b.y) < c.minY ||
      std::min(a.y, b.y) > c.maxY)
    return false;
  const Vec d{b.x - a.x, b.y - a.y};
  double best0 = INFINITY, best1 = -INFINITY;
  double l, h;
  if (LineInDisc(a, d, c.e0, c.r, &l, &h)) best0 = std::min(best0, l), best1 = std::max(best1, h);
  if (LineInDisc(a, d, c.e1, c.r, &l, &h)) best0 = std::min(best0, l), best1 = std::max(best1, h);
  if (c.hasAxis) {
    l = -INFINITY;
    h = INFINITY;
    if (ClipSlab(a, d, c.u, c.along, c.along + c.length, &l, &h) &&
        ClipSlab(a, d, c.n, c.across - c.r, c.across + c.r, &l, &h))
      best0 = std::min(best0, l), best1 = std::max(best1, h);
  }
  best0 = std::max(best0, 0.0);
  best1 = std::min(best1, 1.0);
  if (!(best0 <= best1)) return false;
  *lo = best0;
  *hi = best1;
  return true;
}

// The eraser's capsules: one per segment, or the disc of its one point.
std::vector<Capsule> Capsules(const Eraser& eraser) {
  std::vector<Capsule> capsules;
  const size_t n = eraser.points.size();
  if (n == 1) {
    capsules.push_back(MakeCapsule(V(eraser.points[0]), V(eraser.points[0]), eraser.radius));
    return capsules;
  }
  capsules.reserve(n - 1);
  for (size_t i = 0; i + 1 < n; ++i)
    capsules.push_back(MakeCapsule(V(eraser.points[i]), V(eraser.points[i + 1]), eraser.radius));
  return capsules;
}

bool InsideEraser(Vec p, const std::vector<Capsule>& capsules) {
  double lo, hi;
  for (const Capsule& c : capsules)
    if (SegmentInCapsule(p, p, c, &lo, &hi)) return true;
  return false;
}

using Parts = std::vector<std::pair<double, double>>;

// The covered parts of segment a..b into *kept, merged, in ascending order,
// each at least kNoLength long; *parts is scratch space (both reused from
// segment to segment, so a long stroke allocates nothing per segment).
void CoveredParts(Vec a, Vec b, const std::vector<Capsule>& capsules, Parts* parts, Parts* kept) {
  parts->clear();
  kept->clear();
  // A repeated sample: the whole of it is covered or none.
  if (a.x == b.x && a.y == b.y) {
    if (InsideEraser(a, capsules)) kept->emplace_back(0.0, 1.0);
    return;
  }
  for (const Capsule& c : capsules) {
    double lo, hi;
    if (SegmentInCapsule(a, b, c, &lo, &hi)) parts->emplace_back(lo, hi);
  }
  if (parts->empty()) return;
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  std::sort(parts->begin(), parts->end());
  // Merged in place, then the parts of some length kept.
  size_t merged = 0;
  for (size_t i = 1; i < parts->size(); ++i) {
    if ((*parts)[i].first <= (*parts)[merged].second)
      (*parts)[merged].second = std::max((*parts)[merged].second, (*parts)[i].second);
    else
      (*parts)[++merged] = (*parts)[i];
  }
  for (size_t i = 0; i <= merged; ++i)
    if (((*parts)[i].second - (*parts)[i].first) * length >= kNoLength) kept->push_back((*parts)[i]);
}

fz_point At(Vec a, Vec b, double t) {
  return fz_make_point(static_cast<float>(a.x + t * (b.x - a.x)), static_cast<float>(a.y + t * (b.y - a.y)));
}

// True when the run is at least kNoLength long (summed until it is).
bool HasLength(const std::vector<fz_point>& run) {
  double total = 0;
  for (size_t i = 1; i < run.size() && total < kNoLength; ++i)
    total += std::hypot(double(run[i].x) - run[i - 1].x, double(run[i].y) - run[i - 1].y);
  return total >= kNoLength;
}

}  // namespace

bool IsUsableEraser(const Eraser& eraser) noexcept {
  if (eraser.points.empty() || !std::isfinite(eraser.radius) || !(eraser.radius > 0)) return false;
  for (const fz_point& p : eraser.points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

CutResult CutStroke(const fz_point* points, int32_t count, const Eraser& eraser) {
  CutResult result;
  if (points == nullptr || count <= 0 || !IsUsableEraser(eraser)) return result;
  const std::vector<Capsule> capsules = Capsules(eraser);
  if (count == 1) {
    result.touched = InsideEraser(V(points[0]), capsules);
    return result;
  }
  Parts parts, covered;
  // The free parts of each segment (outside the area) are walked in order;
  // a run stays open across a vertex when the free part of one segment ends
  // at it and that of the next begins there.
  std::vector<fz_point> run;
  bool open = false;
  auto close_run = [&] {
    if (open && run.size() >= 2 && HasLength(run)) result.runs.push_back(std::move(run));
    run.clear();
    open = false;
  };
  for (int32_t i = 0; i + 1 < count; ++i) {
    const Vec a = V(points[i]), b = V(points[i + 1]);
    CoveredParts(a, b, capsules, &parts, &covered);
    // Only a covered segment needs its length (a free part too short to count).
    const double length = covered.empty() ? 0 : std::hypot(b.x - a.x, b.y - a.y);
    if (!covered.empty()) result.touched = true;
    double from = 0;
    for (size_t k = 0; k <= covered.size(); ++k) {
      const double to = k < covered.size() ? covered[k].first : 1.0;
      if (to > from && ((to - from) * length >= kNoLength || covered.empty())) {
        if (!(open && from == 0)) {
          close_run();
          run.push_back(from == 0 ? points[i] : At(a, b, from));
          open = true;
        }
        if (to == 1.0) {
          run.push_back(points[i + 1]);
        } else {
          run.push_back(At(a, b, to));
          close_run();
        }
      } else if (from == 0) {
        close_run();
      }
      if (k < covered.size()) from = covered[k].second;
    }
    if (from >= 1.0) close_run();
  }
  close_run();
  if (!result.touched) {
    result.runs.clear();
    return result;
  }
  // Consecutive equal points (a stroke with repeated samples) come out once.
  for (auto& r : result.runs)
    r.erase(std::unique(r.begin(), r.end(), [](fz_point p, fz_point q) { return p.x == q.x && p.y == q.y; }),
            r.end());
  return result;
}

}  // namespace tov::notebook
