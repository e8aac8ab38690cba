// SPDX-License-Identifier: AGPL-3.0-or-later
#include "annot/stroke.h"

#include <math.h>

#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr int32_t kMaxInt32 = std::numeric_limits<int32_t>::max();

// Whether a stroke of count points in a buffer of capacity points is under-
// filled: count - 1 < capacity - kShrinkSlack and count < capacity * 3 / 4.
bool ShouldShrink(int32_t count, int32_t capacity) noexcept {
  return capacity > 0 && count - 1 < capacity - InkStroke::kShrinkSlack &&
         count < static_cast<int64_t>(capacity) * 3 / 4;
}

}  // namespace

// --- InkStroke -------------------------------------------------------------

InkStroke::~InkStroke() { delete[] points_; }

bool InkStroke::Resize(int32_t capacity) noexcept {
  if (capacity == 0) {
    delete[] points_;
    points_ = nullptr;
    capacity_ = 0;
    count_ = 0;
    return true;
  }
  fz_point* block = new (std::nothrow) fz_point[static_cast<size_t>(capacity)];
  if (block == nullptr) return false;
  const int32_t keep = count_ < capacity ? count_ : capacity;
  if (keep > 0) std::memcpy(block, points_, static_cast<size_t>(keep) * sizeof(fz_point));
  delete[] points_;
  points_ = block;
  capacity_ = capacity;
  count_ = keep;
  return true;
}

bool InkStroke::Reserve(int32_t capacity) noexcept {
  if (capacity <= capacity_) return true;
  const int64_t steps = (static_cast<int64_t>(capacity) + kGrowStep - 1) / kGrowStep;
  const int64_t rounded = steps * kGrowStep;
  if (rounded > kMaxInt32) return false;
  return Resize(static_cast<int32_t>(rounded));
}

int32_t InkStroke::InsertAt(int32_t index, fz_point p) noexcept {
  if (count_ == capacity_) {
    if (capacity_ > kMaxInt32 - kGrowStep) return -1;
    if (!Resize(capacity_ + kGrowStep)) return -1;
  }
  if (index < 0 || index >= count_) index = count_;
  if (index < count_)
    std::memmove(points_ + index + 1, points_ + index,
                 static_cast<size_t>(count_ - index) * sizeof(fz_point));
  points_[index] = p;
  ++count_;
  return index;
}

bool InkStroke::RemoveAt(int32_t index) noexcept {
  if (count_ == 0) return false;
  if (ShouldShrink(count_, capacity_)) {
    if (!Resize(capacity_ - kGrowStep)) return false;
  }
  if (index < 0 || index >= count_) index = count_ - 1;
  if (index < count_ - 1)
    std::memmove(points_ + index, points_ + index + 1,
                 static_cast<size_t>(count_ - 1 - index) * sizeof(fz_point));
  --count_;
  return true;
}

void InkStroke::Truncate(int32_t count) noexcept {
  if (count < 0 || count > count_) return;
  count_ = count;
  int32_t capacity = capacity_;
  while (ShouldShrink(count_, capacity) && capacity - kGrowStep >= count_) capacity -= kGrowStep;
  if (capacity != capacity_) Resize(capacity);  // on failure the larger buffer stays
}

void InkStroke::KeepFirst(int32_t count) noexcept {
  if (count >= 0 && count <= count_) count_ = count;
}

void InkStroke::TakeFrom(InkStroke* other) noexcept {
  if (other == this) return;
  delete[] points_;
  points_ = other->points_;
  capacity_ = other->capacity_;
  count_ = other->count_;
  other->points_ = nullptr;
  other->capacity_ = 0;
  other->count_ = 0;
}

// --- InkStrokeList ---------------------------------------------------------

InkStrokeList::~InkStrokeList() {
  Clear();
  delete[] strokes_;
}

void InkStrokeList::Clear() noexcept {
  for (int32_t i = 0; i < count_; ++i) delete strokes_[i];
  count_ = 0;
}

int32_t InkStrokeList::InsertAt(int32_t index, InkStroke* stroke) noexcept {
  if (count_ == capacity_) {
    if (capacity_ > kMaxInt32 - kGrowStep) return -1;
    const int32_t capacity = capacity_ + kGrowStep;
    InkStroke** block = new (std::nothrow) InkStroke*[static_cast<size_t>(capacity)];
    if (block == nullptr) return -1;
    if (count_ > 0) std::memcpy(block, strokes_, static_cast<size_t>(count_) * sizeof(InkStroke*));
    delete[] strokes_;
    strokes_ = block;
    capacity_ = capacity;
  }
  if (index < 0 || index >= count_) index = count_;
  if (index < count_)
    std::memmove(strokes_ + index + 1, strokes_ + index,
                 static_cast<size_t>(count_ - index) * sizeof(InkStroke*));
  strokes_[index] = stroke;
  ++count_;
  return index;
}

InkStroke* InkStrokeList::AppendNew() noexcept {
  InkStroke* stroke = new (std::nothrow) InkStroke;
  if (stroke == nullptr) return nullptr;
  if (Append(stroke) < 0) {
    delete stroke;
    return nullptr;
  }
  return stroke;
}

bool InkStrokeList::TakeAllFrom(InkStrokeList* other) noexcept {
  if (other == this || other->count_ == 0) return true;
  const int64_t needed = static_cast<int64_t>(count_) + other->count_;
  if (needed > kMaxInt32) return false;
  if (needed > capacity_) {
    const int64_t capacity = (needed + kGrowStep - 1) / kGrowStep * kGrowStep;
    if (capacity > kMaxInt32) return false;
    InkStroke** block = new (std::nothrow) InkStroke*[static_cast<size_t>(capacity)];
    if (block == nullptr) return false;
    if (count_ > 0) std::memcpy(block, strokes_, static_cast<size_t>(count_) * sizeof(InkStroke*));
    delete[] strokes_;
    strokes_ = block;
    capacity_ = static_cast<int32_t>(capacity);
  }
  std::memcpy(strokes_ + count_, other->strokes_,
              static_cast<size_t>(other->count_) * sizeof(InkStroke*));
  count_ += other->count_;
  other->count_ = 0;
  return true;
}

// --- geometry --------------------------------------------------------------

float DistanceFromChord(fz_point f, fz_point l, fz_point p) noexcept {
  const float numerator = fabsf((l.y - f.y) * p.x + (f.x - l.x) * p.y + (f.y * l.x - f.x * l.y));
  const float dx = f.x - l.x;
  const float dy = l.y - f.y;
  return numerator / sqrtf(dx * dx + dy * dy);
}

namespace {

// While a stroke is thinned, a removed point's x is NaN: that gives it a NaN
// distance from every chord, which never counts, so the scans need no marks
// of their own (the point leaves the stroke at the end anyway).
struct Chord {
  float a, b, k, denominator;
};

Chord ChordOf(fz_point f, fz_point l) noexcept {
  const float dx = f.x - l.x;
  const float dy = l.y - f.y;
  return Chord{l.y - f.y, f.x - l.x, f.y * l.x - f.x * l.y, sqrtf(dx * dx + dy * dy)};
}

#if defined(__GNUC__)
constexpr int kLanes = 4;
// Ranges of fewer points are measured one point at a time: for them the
// lanes' set-up and join cost more than the lanes save (measured on pen
// strokes that do not repeat, so that no branch predictor learns them).
constexpr int kVectorFrom = 32;
typedef float Floats4 __attribute__((vector_size(16)));
typedef int32_t Ints4 __attribute__((vector_size(16)));
#endif

// The farthest point of (first, last) from the chord: the lowest index of
// the largest distance above 0, or -1 when no point has one (NaN distances,
// of removed points too, never count). Each distance is the very float that
// DistanceFromChord computes: the same terms in the same order and one
// correctly rounded division per point. Groups of four points go through
// the lanes of a vector, each lane keeping its best distance and the lowest
// index that reached it; the lanes are joined (the largest distance, of
// equal ones the lowest index) and the points left over follow one by one.
int32_t FarthestFromChord(const fz_point* p, int32_t first, int32_t last, const Chord& chord,
                          float* bestOut) noexcept {
  float best = 0.0f;  // only a distance above 0 counts; NaN never does
  int32_t c = -1;
  int32_t i = first + 1;
#if defined(__GNUC__)
  if (last - i >= kVectorFrom) {
    const Floats4 a = {chord.a, chord.a, chord.a, chord.a};
    const Floats4 b = {chord.b, chord.b, chord.b, chord.b};
    const Floats4 k = {chord.k, chord.k, chord.k, chord.k};
    const Floats4 den = {chord.denominator, chord.denominator, chord.denominator, chord.denominator};
    const Floats4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const Ints4 step = {kLanes, kLanes, kLanes, kLanes};
    Floats4 bestLanes = zero;
    Ints4 indexLanes = {-1, -1, -1, -1};
    Ints4 index = {i, i + 1, i + 2, i + 3};
    for (; i + kLanes <= last; i += kLanes) {
      const Floats4 x = {p[i].x, p[i + 1].x, p[i + 2].x, p[i + 3].x};
      const Floats4 y = {p[i].y, p[i + 1].y, p[i + 2].y, p[i + 3].y};
      const Floats4 sum = a * x + b * y + k;
      const Floats4 d = (sum < zero ? -sum : sum) / den;  // fabsf, but for a NaN's sign
      const Ints4 better = d > bestLanes;
      bestLanes = better ? d : bestLanes;
      indexLanes = better ? index : indexLanes;
      index += step;
    }
    // The lanes joined without a branch on their values: a lane that never
    // counted keeps 0 and index -1 and so never wins.
    for (int lane = 0; lane < kLanes; ++lane) {
      const float d = bestLanes[lane];
      const int32_t at = indexLanes[lane];
      const bool better = d > best || (d == best && d > 0.0f && at < c);
      best = better ? d : best;
      c = better ? at : c;
    }
  }
#endif
  // The points left over, one by one. A point whose numerator is below the
  // best one's cannot have a larger distance (dividing by the same positive
  // number keeps the order, rounding at most makes two equal), so only the
  // others are divided.
  // The points left over, one by one, again without a branch on the
  // distances.
  for (; i < last; ++i) {
    const float d = fabsf(chord.a * p[i].x + chord.b * p[i].y + chord.k) / chord.denominator;
    const bool better = d > best;  // strict: of equal distances the lowest index wins
    best = better ? d : best;
    c = better ? i : c;
  }
  *bestOut = best;
  return c;
}

// A range of a stroke's points that waits to be thinned.
struct Range {
  int32_t first, last;
};

// ThinStrokeRange without giving back room: the stroke keeps its buffer.
// False when there was no memory to thin with (the stroke stays as it was).
bool ThinKeepingRoom(InkStroke* stroke, int32_t first, int32_t last, float tolerance) noexcept {
  const int32_t n = stroke->Count();
  if (first < 0 || last >= n || first + 1 >= last) return true;

  // The points stay where they are while the ranges are thinned: a removed
  // point is marked in `removed` (and its x made NaN) and the stroke is
  // compacted once at the end. Indices are those of the original points;
  // a range (f, l) of the original rule's current indices is the same pair
  // of points here.
  unsigned char* removed = new (std::nothrow) unsigned char[static_cast<size_t>(n)];
  // Pending left parts. They are disjoint and each ends at a distinct point,
  // so at most n of them wait at once (memory that is never touched costs
  // no page).
  Range* pending = new (std::nothrow) Range[static_cast<size_t>(n)];
  if (removed == nullptr || pending == nullptr) {
    delete[] removed;
    delete[] pending;
    return false;
  }
  std::memset(removed, 0, static_cast<size_t>(n));
  fz_point* p = stroke->Points();
  const float removedX = std::numeric_limits<float>::quiet_NaN();

  // Whether a range's inside holds a point not yet removed: the scan of one
  // without would find nothing, so such a range is not scanned at all.
  auto anyInside = [removed](int32_t from, int32_t to) noexcept {
    for (int32_t i = from + 1; i < to; ++i)
      if (!removed[i]) return true;
    return false;
  };
  // Either part of a split is thinned on its own: their insides are apart
  // and a range's ends are never removed, so the order in which the parts
  // are taken does not change what is kept. The right part goes first.
  int32_t waiting = 0;
  bool removedAny = false;
  Range range{first, last};
  bool scan = anyInside(first, last);
  for (;;) {
    if (!scan) {
      if (waiting == 0) break;
      range = pending[--waiting];
    }
    scan = true;
    const Chord chord = ChordOf(p[range.first], p[range.last]);
    float best = 0.0f;
    const int32_t c = FarthestFromChord(p, range.first, range.last, chord, &best);
    if (c < 0) {  // every point inside on the chord
      scan = false;
      continue;
    }
    // The split point: c itself, or the point that took its place.
    int32_t split = c;
    if (best < tolerance) {
      removed[c] = 1;
      p[c].x = removedX;
      removedAny = true;
      split = c + 1;
      while (removed[split]) ++split;  // the range's last point is never marked
    }
    // The points inside left of c: the left part's, or (when the removed
    // point was the last inside) the rest of the range, scanned again.
    const bool left = anyInside(range.first, c);
    if (split == range.last) {
      scan = left;
      continue;
    }
    if (left) pending[waiting++] = Range{range.first, split};
    range.first = split;
    scan = anyInside(split, range.last);
  }

  if (removedAny) {
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i) {  // no branch on the marks
      p[kept] = p[i];
      kept += removed[i] == 0 ? 1 : 0;
    }
    stroke->KeepFirst(kept);
  }
  delete[] removed;
  delete[] pending;
  return true;
}

}  // namespace

void ThinStrokeRange(InkStroke* stroke, int32_t first, int32_t last, float tolerance) noexcept {
  if (stroke == nullptr) return;
  const int32_t n = stroke->Count();
  ThinKeepingRoom(stroke, first, last, tolerance);
  if (stroke->Count() != n) stroke->Truncate(stroke->Count());
}

namespace {

// Step 1 of the preparation: consecutive duplicates out (the room stays:
// the smoothing replaces the buffer anyway).
void RemoveDuplicates(InkStroke* stroke) noexcept {
  const int32_t n = stroke->Count();
  fz_point* points = stroke->Points();
  int32_t kept = 1;
  fz_point before = points[0];  // the last point kept (a repeat equals it)
  for (int32_t i = 1; i < n; ++i) {
    // Without a branch on the points (a pen repeats samples at random): a
    // repeated sample is written over by the next one.
    const fz_point p = points[i];
    const bool repeated = p.x == before.x && p.y == before.y;
    points[kept] = p;
    kept += repeated ? 0 : 1;
    before = p;
  }
  if (kept != n) stroke->KeepFirst(kept);
}

// One sample of the uniform cubic B-spline of four control points.
fz_point SplinePoint(const fz_point* c, float t) noexcept {
  const float t2 = powf(t, 2.0f);
  const float t3 = powf(t, 3.0f);
  const float b0 = powf(1.0f - t, 3.0f) / 6.0f;
  const float b1 = (3.0f * t3 - 6.0f * t2 + 4.0f) / 6.0f;
  const float b2 = (3.0f * t2 - 3.0f * t3 + 3.0f * t + 1.0f) / 6.0f;
  const float b3 = t3 / 6.0f;
  fz_point s;
  s.x = b0 * c[0].x + b1 * c[1].x + b2 * c[2].x + b3 * c[3].x;
  s.y = b0 * c[0].y + b1 * c[1].y + b2 * c[2].y + b3 * c[3].y;
  return s;
}

// Steps 4 to 6: the framed spline samples replace the points. Without the
// memory for the new points the stroke stays as it is (false).
bool Smooth(InkStroke* stroke) noexcept {
  const int32_t n = stroke->Count();
  const int64_t most = n >= 4 ? 4 * (static_cast<int64_t>(n) - 3) + 3 : 2;
  if (most > kMaxInt32) return false;
  InkStroke smooth;
  if (!smooth.Reserve(static_cast<int32_t>(most))) return false;
  const fz_point* p = stroke->Points();
  const fz_point first = p[0];
  const fz_point last = p[n - 1];
  smooth.Append(fz_make_point(first.x, first.y - 1.0f));
  fz_point previous = fz_make_point(0.0f, 0.0f);
  for (int32_t j = 0; j + 3 < n; ++j) {
    for (float t = 0.0f; t <= 1.0f; t += 0.25f) {
      const fz_point s = SplinePoint(p + j, t);
      if (s.x == previous.x && s.y == previous.y) continue;
      smooth.Append(s);
      previous = s;
    }
  }
  smooth.Append(fz_make_point(last.x, last.y + 1.0f));
  stroke->TakeFrom(&smooth);
  return true;
}

}  // namespace

bool PrepareStroke(InkStroke* stroke, float tolerance, float dotSize) noexcept {
  if (stroke == nullptr || stroke->Count() == 0) return true;
  RemoveDuplicates(stroke);
  // The thinned range runs from the second point to the last but one: its
  // chord ends are those two points, and the stroke's own end points are
  // never looked at, let alone removed.
  const bool thinned = ThinKeepingRoom(stroke, 1, stroke->Count() - 2, tolerance);

  const fz_point first = stroke->At(0);
  const fz_point last = stroke->At(stroke->Count() - 1);
  if (stroke->Count() <= 6 && dotSize > fabsf(first.x - last.x) &&
      dotSize > fabsf(first.y - last.y)) {
    // A dot: a short horizontal dash as wide as the pen.
    const float a = first.x - dotSize * 0.5f;
    InkStroke dash;
    if (!dash.Reserve(2)) {
      stroke->Truncate(stroke->Count());
      return false;
    }
    dash.Append(fz_make_point(a + dotSize, first.y));
    dash.Append(fz_make_point(a, first.y));
    stroke->TakeFrom(&dash);
    return thinned;
  }
  if (!Smooth(stroke)) {
    stroke->Truncate(stroke->Count());  // unsmoothed: the room given back
    return false;
  }
  return thinned;
}

bool SegmentsMeet(fz_point a, fz_point b, fz_point e, fz_point g) noexcept {
  if (fminf(e.x, g.x) > fmaxf(a.x, b.x)) return false;
  if (fminf(e.y, g.y) > fmaxf(a.y, b.y)) return false;
  if (fminf(a.x, b.x) > fmaxf(e.x, g.x)) return false;
  if (fminf(a.y, b.y) > fmaxf(e.y, g.y)) return false;
  const float sideB = (b.x - e.x) * (g.y - e.y) - (b.y - e.y) * (g.x - e.x);
  const float sideA = (a.x - e.x) * (g.y - e.y) - (a.y - e.y) * (g.x - e.x);
  if (sideB * sideA > 0.0f) return false;
  const float sideG = (g.x - a.x) * (b.y - a.y) - (g.y - a.y) * (b.x - a.x);
  const float sideE = (e.x - a.x) * (b.y - a.y) - (e.y - a.y) * (b.x - a.x);
  if (sideG * sideE > 0.0f) return false;
  return true;
}

int32_t HitTestStrokes(const InkStrokeList& strokes, const TovPoint* q, int32_t m) noexcept {
  if (q == nullptr || m < 2) return -1;
  for (int32_t i = 1; i < m; ++i) {
    const fz_point a = fz_make_point(q[i - 1].x, q[i - 1].y);
    const fz_point b = fz_make_point(q[i].x, q[i].y);
    for (int32_t j = 0; j < strokes.Count(); ++j) {
      const InkStroke* stroke = strokes.At(j);
      const fz_point* p = stroke->Points();
      for (int32_t k = 1; k < stroke->Count(); ++k)
        if (SegmentsMeet(a, b, p[k - 1], p[k])) return j;
    }
  }
  return -1;
}
