// SPDX-License-Identifier: AGPL-3.0-or-later
// Pen-stroke preparation and the ink hit test on arbitrary points (NaN,
// infinities, huge and tiny values, duplicates, long strokes).
//
// Input: byte 0 picks the dot size (low 4 bits index kDotSizes), byte 1 the
// point encoding (low 2 bits) and flags, bytes 2 and 3 shape the hit test,
// the rest are the points:
//   encoding 0: x, y as raw 32-bit floats;
//   encoding 1: x, y as signed bytes (a small grid: repeats, collinear runs);
//   encoding 2: x, y as signed 16-bit numbers / 16;
//   encoding 3: each byte is a point whose x and y are special values
//               (kSpecial, high and low nibble).
// Flags: bit 2 repeats the points up to kRepeatedPoints in all (long
// strokes); bit 3 also draws the stroke through the annotation manager of a
// loaded page (AddInk), hit-tests it there and removes it again; bit 4 then
// also renders the page with the new annotation (a small thumbnail).
//
// What must hold:
//  * ThinStrokeRange equals the thinning rule transcribed recursively (for
//    strokes short enough for the recursion), on the preparation's range and
//    on a range taken from the input, and never touches a stroke for an
//    invalid range; on long strokes it keeps a subsequence with the range's
//    ends;
//  * PrepareStroke of a non-empty stroke is not empty: the dash of exactly
//    two points (a + W, y0), (a, y0) when the rule says dot, otherwise the
//    spline samples framed by (x0, y0 - 1) and (xLast, yLast + 1), no sample
//    equal to the one before it;
//  * HitTestStrokes answers -1 or a stroke index, -1 for fewer than two
//    polyline points, and a polyline along one of the strokes meets that
//    stroke or an earlier one;
//  * AddInk gives null only for input it refuses (no points, a coordinate
//    that is not finite, a width that no pen has, or a prepared stroke the
//    engine cannot take);
//    the annotation it makes has the prepared stroke's points, HitTestInk
//    finds it along its own stroke and answers consistently for every array
//    capacity.
#include <math.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "annot/cpdf_ink_annot.h"
#include "annot/cpdf_ink_annot.h"
#include "annot/stroke.h"
#include "fuzz/fuzz_support.h"
#include "tovpdf/tovpdf.h"

namespace {

using Points = std::vector<fz_point>;

constexpr float kTolerance = 3.0f;
// Recursion of the reference thinning is at most as deep as the stroke is long.
constexpr size_t kMaxReferencePoints = 600;
constexpr size_t kRepeatedPoints = 2048;

const float kDotSizes[16] = {0.0f,   0.5f,   1.0f,      2.0f,  3.0f,      4.0f,     6.0f,     10.0f,
                             50.0f,  1e6f,   3.0e38f,   -1.0f, NAN,       INFINITY, -INFINITY, 1e-40f};
const float kSpecial[16] = {0.0f,     -0.0f,   1.0f,      -1.0f,  2.5f,   100.0f, -100.0f, 1e-40f,
                            1.17e-38f, 1e19f,  -1e19f,    3.4e38f, -3.4e38f, NAN,   INFINITY, -INFINITY};

bool Same(float a, float b) { return a == b || (isnan(a) && isnan(b)); }
bool Same(fz_point a, fz_point b) { return Same(a.x, b.x) && Same(a.y, b.y); }

Points PointsOf(const InkStroke& stroke) { return Points(stroke.Points(), stroke.Points() + stroke.Count()); }

void Fill(InkStroke* stroke, const Points& points) {
  if (!stroke->Reserve(static_cast<int32_t>(points.size()))) __builtin_trap();
  for (const fz_point& p : points) stroke->Append(p);
}

// The thinning rule as stated, by recursion on a vector whose points move
// down as points are removed: the farthest inner point from the chord (only
// a distance above 0 counts, the lowest index wins ties) goes when nearer
// than the tolerance; the range is split there (at the point that took its
// place when it went), the right part thinned first, then the left.
void ThinReference(Points& p, size_t first, size_t last) {
  if (first + 1 >= last) return;
  const fz_point f = p[first], l = p[last];
  float best = 0.0f;
  size_t c = 0;
  bool found = false;
  for (size_t i = first + 1; i < last; ++i) {
    const float d = fabsf((l.y - f.y) * p[i].x + (f.x - l.x) * p[i].y + (f.y * l.x - f.x * l.y)) /
                    sqrtf((f.x - l.x) * (f.x - l.x) + (l.y - f.y) * (l.y - f.y));
    if (d > best) {
      best = d;
      c = i;
      found = true;
    }
  }
  if (!found) return;
  if (best < kTolerance) {
    p.erase(p.begin() + static_cast<long>(c));
    --last;
  }
  ThinReference(p, c, last);
  ThinReference(p, first, c);
}

Points WithoutRepeats(const Points& in) {
  Points out;
  for (const fz_point& p : in)
    if (out.empty() || !(p.x == out.back().x && p.y == out.back().y)) out.push_back(p);
  return out;
}

// ThinStrokeRange(first, last) on points against the reference (or, for long
// strokes, against what any thinning of the range must keep).
Points CheckThinning(const Points& points, int64_t first, int64_t last) {
  InkStroke stroke;
  Fill(&stroke, points);
  ThinStrokeRange(&stroke, static_cast<int32_t>(first), static_cast<int32_t>(last), kTolerance);
  const Points out = PointsOf(stroke);
  const int64_t n = static_cast<int64_t>(points.size());
  if (first < 0 || last >= n || first + 1 >= last) {
    if (out.size() != points.size()) __builtin_trap();
    for (size_t i = 0; i < out.size(); ++i)
      if (!Same(out[i], points[i])) __builtin_trap();
    return out;
  }
  if (points.size() <= kMaxReferencePoints) {
    Points expected = points;
    ThinReference(expected, static_cast<size_t>(first), static_cast<size_t>(last));
    if (out.size() != expected.size()) __builtin_trap();
    for (size_t i = 0; i < out.size(); ++i)
      if (!Same(out[i], expected[i])) __builtin_trap();
    return out;
  }
  // Points outside the range and the range's ends stay, in order.
  const size_t removed = points.size() - out.size();
  if (out.size() < static_cast<size_t>(first) + 2 + static_cast<size_t>(n - 1 - last)) __builtin_trap();
  for (int64_t i = 0; i <= first; ++i)
    if (!Same(out[static_cast<size_t>(i)], points[static_cast<size_t>(i)])) __builtin_trap();
  for (int64_t i = last; i < n; ++i)
    if (!Same(out[static_cast<size_t>(i) - removed], points[static_cast<size_t>(i)])) __builtin_trap();
  size_t j = 0;  // out is a subsequence of points
  for (size_t i = 0; i < points.size() && j < out.size(); ++i)
    if (Same(points[i], out[j])) ++j;
  if (j != out.size()) __builtin_trap();
  return out;
}

// PrepareStroke against what the rule says of the thinned points (thinned:
// the points without repeats, thinned as the preparation does).
Points CheckPreparation(const Points& points, const Points& thinned, float dotSize) {
  InkStroke stroke;
  Fill(&stroke, points);
  PrepareStroke(&stroke, kTolerance, dotSize);
  const Points out = PointsOf(stroke);
  if (points.empty()) {
    if (!out.empty()) __builtin_trap();
    return out;
  }
  if (out.empty()) __builtin_trap();

  const fz_point first = thinned.front();
  const fz_point last = thinned.back();
  const bool dot = thinned.size() <= 6 && dotSize > fabsf(first.x - last.x) &&
                   dotSize > fabsf(first.y - last.y);
  if (dot) {
    const float a = first.x - dotSize * 0.5f;
    if (out.size() != 2) __builtin_trap();
    if (!Same(out[0], fz_make_point(a + dotSize, first.y)) || !Same(out[1], fz_make_point(a, first.y)))
      __builtin_trap();
    return out;
  }
  if (!Same(out.front(), fz_make_point(first.x, first.y - 1.0f))) __builtin_trap();
  if (!Same(out.back(), fz_make_point(last.x, last.y + 1.0f))) __builtin_trap();
  const size_t n = thinned.size();
  if (n < 4 && out.size() != 2) __builtin_trap();
  if (n >= 4 && out.size() > 2 + 5 * (n - 3)) __builtin_trap();
  for (size_t i = 2; i + 1 < out.size(); ++i)
    if (out[i].x == out[i - 1].x && out[i].y == out[i - 1].y) __builtin_trap();
  return out;
}

std::vector<TovPoint> AsTov(const fz_point* p, size_t n) {
  std::vector<TovPoint> q(n);
  for (size_t i = 0; i < n; ++i) q[i] = TovPoint{p[i].x, p[i].y};
  return q;
}

void CheckHitTest(const Points& points, const Points& prepared, uint8_t shape, uint8_t pick) {
  // Strokes: the prepared stroke, then the input cut into strokes of 1 to 8
  // points; the polyline: the last (shape / 8) % 17 input points.
  const size_t m = std::min<size_t>((shape >> 3) % 17, points.size());
  const size_t strokeLength = 1 + (shape & 7);
  InkStrokeList strokes;
  Fill(strokes.AppendNew(), prepared);
  for (size_t i = 0; i + m < points.size(); i += strokeLength) {
    InkStroke* s = strokes.AppendNew();
    if (s == nullptr) __builtin_trap();
    for (size_t k = i; k < i + strokeLength && k + m < points.size(); ++k) s->Append(points[k]);
  }
  const std::vector<TovPoint> q = AsTov(points.data() + points.size() - m, m);
  const int32_t hit = HitTestStrokes(strokes, q.data(), static_cast<int32_t>(m));
  if (hit < -1 || hit >= strokes.Count()) __builtin_trap();
  if (m < 2 && hit != -1) __builtin_trap();
  if (HitTestStrokes(strokes, nullptr, static_cast<int32_t>(m)) != -1) __builtin_trap();

  // Along a stroke of at least two points: that stroke or an earlier one.
  const int32_t j = pick % strokes.Count();
  const InkStroke* own = strokes.At(j);
  if (own->Count() >= 2) {
    const std::vector<TovPoint> along = AsTov(own->Points(), static_cast<size_t>(own->Count()));
    const int32_t self = HitTestStrokes(strokes, along.data(), own->Count());
    if (self < 0 || self > j) __builtin_trap();
  }
}

bool AllFinite(const Points& points) {
  for (const fz_point& p : points)
    if (!isfinite(p.x) || !isfinite(p.y)) return false;
  return true;
}

bool Near(float a, float b) { return fabsf(a - b) <= 1e-3f * fmaxf(1.0f, fmaxf(fabsf(a), fabsf(b))); }

tovfuzz::AnnotPage& Page() {
  static tovfuzz::AnnotPage page(400);
  return page;
}

void CheckManager(const Points& points, const Points& prepared, float width, uint8_t shape,
                  bool render) {
  ITovPage* page = Page().Get();
  if (page == nullptr) return;
  ITovAnnotManager* m = page->GetAnnotManager();
  const int32_t before = m->GetAll(nullptr, 0);
  const std::vector<TovPoint> input = AsTov(points.data(), points.size());
  const int32_t colour[3] = {shape, 255 - shape, 128};
  ITovInkAnnot* ink = m->AddInk(input.data(), static_cast<int32_t>(input.size()), colour, width);
  if (ink == nullptr) {
    // Refused: no points, something not finite, a width that no pen has, or
    // a preparation (a spline overflowing) or page geometry that the engine
    // does not take. Within a modest range, a finite stroke is always drawn.
    bool modest = !points.empty() && CpdfInkAnnot::IsPenWidth(width) && AllFinite(prepared);
    for (const fz_point& p : points) modest = modest && fabsf(p.x) < 1e6f && fabsf(p.y) < 1e6f;
    if (modest) __builtin_trap();
    if (m->GetAll(nullptr, 0) != before) __builtin_trap();
    Page().Tick();
    return;
  }
  if (points.empty() || !AllFinite(points) || !CpdfInkAnnot::IsPenWidth(width)) __builtin_trap();

  // The annotation's stroke is the prepared one, as the engine reads it back.
  CpdfInkAnnot* made = static_cast<CpdfInkAnnot*>(ink);
  if (made == nullptr || made->Strokes().Count() != 1) __builtin_trap();
  const InkStroke* stroke = made->Strokes().At(0);
  if (static_cast<size_t>(stroke->Count()) != prepared.size()) __builtin_trap();
  for (int32_t i = 0; i < stroke->Count(); ++i)
    if (!Near(stroke->At(i).x, prepared[i].x) || !Near(stroke->At(i).y, prepared[i].y)) __builtin_trap();

  if (render) {
    if (ITovBitmap* bitmap = page->Render(0.05f, 1)) bitmap->Release();
  }

  // Found along its own stroke (a dash or a spline has at least two points).
  const std::vector<TovPoint> along = AsTov(stroke->Points(), static_cast<size_t>(stroke->Count()));
  if (m->HitTestInk(along.data(), stroke->Count(), nullptr, 0) < 1) __builtin_trap();

  // Every capacity: the count, -1 when too small, the annotations with a
  // reference each when it fits.
  const int32_t count = m->HitTestInk(input.data(), static_cast<int32_t>(input.size()), nullptr, 0);
  if (count < 0 || count > m->GetAll(nullptr, 0)) __builtin_trap();
  std::vector<ITovAnnot*> found(static_cast<size_t>(count) + 1, nullptr);
  if (count > 0 && m->HitTestInk(input.data(), static_cast<int32_t>(input.size()), found.data(), count - 1) != -1)
    __builtin_trap();
  if (m->HitTestInk(input.data(), static_cast<int32_t>(input.size()), found.data(), count + 1) != count)
    __builtin_trap();
  for (int32_t i = 0; i < count; ++i) {
    if (found[static_cast<size_t>(i)] == nullptr || found[static_cast<size_t>(i)]->AsInk() == nullptr)
      __builtin_trap();
    found[static_cast<size_t>(i)]->Release();
  }
  m->Remove(ink);
  if (m->GetAll(nullptr, 0) != before) __builtin_trap();
  Page().Tick();
}

Points Decode(const uint8_t* data, size_t size, int encoding) {
  Points points;
  switch (encoding) {
    case 0:
      for (size_t i = 0; i + 8 <= size; i += 8) {
        fz_point p;
        std::memcpy(&p.x, data + i, 4);
        std::memcpy(&p.y, data + i + 4, 4);
        points.push_back(p);
      }
      break;
    case 1:
      for (size_t i = 0; i + 2 <= size; i += 2)
        points.push_back(fz_make_point(static_cast<int8_t>(data[i]), static_cast<int8_t>(data[i + 1])));
      break;
    case 2:
      for (size_t i = 0; i + 4 <= size; i += 4) {
        int16_t x, y;
        std::memcpy(&x, data + i, 2);
        std::memcpy(&y, data + i + 2, 2);
        points.push_back(fz_make_point(x / 16.0f, y / 16.0f));
      }
      break;
    default:
      for (size_t i = 0; i < size; ++i) points.push_back(fz_make_point(kSpecial[data[i] >> 4], kSpecial[data[i] & 15]));
      break;
  }
  return points;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const float dotSize = kDotSizes[data[0] & 15];
  const int encoding = data[1] & 3;
  const bool repeat = (data[1] & 4) != 0;
  const bool manager = (data[1] & 8) != 0;
  const uint8_t shape = data[2];
  const uint8_t pick = data[3];
  Points points = Decode(data + 4, size - 4, encoding);
  if (repeat && !points.empty()) {
    const size_t n = points.size();
    while (points.size() < kRepeatedPoints) points.push_back(points[points.size() % n]);
  }

  const int64_t n = static_cast<int64_t>(points.size());
  // The preparation's range on the stroke without repeats, then (on strokes
  // short enough for the reference) a range from the input, shifted so that
  // invalid ranges come up too.
  const Points unique = WithoutRepeats(points);
  const Points thinned = CheckThinning(unique, 1, static_cast<int64_t>(unique.size()) - 2);
  if (points.size() <= kMaxReferencePoints)
    CheckThinning(points, static_cast<int64_t>(pick % 8) - 2, n - 1 - static_cast<int64_t>(shape % 8) + 2);

  const Points prepared = CheckPreparation(points, thinned, dotSize);
  if (!points.empty()) CheckHitTest(points, prepared, shape, pick);
  if (manager) CheckManager(points, prepared, dotSize, shape, (data[1] & 16) != 0);
  return 0;
}
