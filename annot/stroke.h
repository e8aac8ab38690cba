// SPDX-License-Identifier: AGPL-3.0-or-later
// Pen strokes: the growable point arrays of ink annotations and the geometry
// that turns raw pen input into the points written into the PDF.
//
// A stroke is a growable array of page-space points (fz_point, so a stroke's
// points go to the engine as they are). It grows by a fixed 128 points and
// gives back 128 points of room only when well under-filled, so a stroke of a
// few hundred pen samples costs a handful of allocations. A stroke list is a
// growable array of owned stroke pointers that grows by 16 and never shrinks.
//
// Every operation here is noexcept and owns no C++ object with a destructor
// while it runs: memory comes from new (std::nothrow), so the arrays may be
// filled from inside engine work (EngineTry), e.g. while an ink list is read.
#ifndef TOVPDF_ANNOT_STROKE_H
#define TOVPDF_ANNOT_STROKE_H

#include <mupdf/fitz.h>

#include <cstdint>

#include "tovpdf/tovpdf.h"

class InkStroke {
 public:
  static constexpr int32_t kGrowStep = 128;
  // Room given back on removal: when count - 1 < capacity - kShrinkSlack and
  // count < capacity * 3 / 4 (count before the removal).
  static constexpr int32_t kShrinkSlack = 192;

  InkStroke() noexcept = default;
  ~InkStroke();
  InkStroke(const InkStroke&) = delete;
  InkStroke& operator=(const InkStroke&) = delete;

  int32_t Count() const noexcept { return count_; }
  int32_t Capacity() const noexcept { return capacity_; }
  const fz_point* Points() const noexcept { return points_; }
  fz_point* Points() noexcept { return points_; }
  const fz_point& At(int32_t i) const noexcept { return points_[i]; }

  // Inserts p so that it stands at index (later points move up by one); an
  // index below 0 or at/after the count appends. Returns the index used, or
  // -1 when the array could not grow (the stroke is then unchanged).
  int32_t InsertAt(int32_t index, fz_point p) noexcept;
  int32_t Append(fz_point p) noexcept { return InsertAt(-1, p); }
  // Removes the point at index (an index out of range means the last point;
  // later points move down). Before it, an under-filled heap buffer shrinks
  // by kGrowStep; when that allocation fails nothing is removed (false).
  // False too for an empty stroke.
  bool RemoveAt(int32_t index) noexcept;
  // Makes room for at least `capacity` points in whole steps of kGrowStep.
  bool Reserve(int32_t capacity) noexcept;
  // Keeps the first `count` points (count <= Count()) and gives back room in
  // steps of kGrowStep while the buffer is as under-filled as RemoveAt's rule
  // says. Used after the points have been compacted in place.
  void Truncate(int32_t count) noexcept;
  // Keeps the first `count` points (count <= Count()); the room stays.
  void KeepFirst(int32_t count) noexcept;
  // Replaces the points with those of `other`, which is left empty.
  void TakeFrom(InkStroke* other) noexcept;

 private:
  bool Resize(int32_t capacity) noexcept;

  int32_t capacity_ = 0;  // 0: no heap buffer
  int32_t count_ = 0;
  fz_point* points_ = nullptr;
};

class InkStrokeList {
 public:
  static constexpr int32_t kGrowStep = 16;

  InkStrokeList() noexcept = default;
  // Frees every stroke, then the array.
  ~InkStrokeList();
  InkStrokeList(const InkStrokeList&) = delete;
  InkStrokeList& operator=(const InkStrokeList&) = delete;

  int32_t Count() const noexcept { return count_; }
  int32_t Capacity() const noexcept { return capacity_; }
  const InkStroke* At(int32_t i) const noexcept { return strokes_[i]; }
  InkStroke* At(int32_t i) noexcept { return strokes_[i]; }

  // Takes ownership of stroke and inserts it at index (as InkStroke::InsertAt);
  // returns the index used, or -1 when the list could not grow (the stroke is
  // then still the caller's).
  int32_t InsertAt(int32_t index, InkStroke* stroke) noexcept;
  int32_t Append(InkStroke* stroke) noexcept { return InsertAt(-1, stroke); }
  // A new empty stroke appended to the list; null when memory ran out.
  InkStroke* AppendNew() noexcept;
  // Frees every stroke; the room stays.
  void Clear() noexcept;
  // Moves every stroke of other to this list's end (other is left empty);
  // false, with nothing moved, when the list could not grow.
  bool TakeAllFrom(InkStrokeList* other) noexcept;

 private:
  int32_t capacity_ = 0;
  int32_t count_ = 0;
  InkStroke** strokes_ = nullptr;
};

// The distance of p from the straight line through f and l, in 32-bit floats:
// |(yL - yF) xP + (xF - xL) yP + (yF xL - xF yL)| / sqrt((xF - xL)^2 + (yL - yF)^2).
// Not a number when f and l coincide (every term is then 0), so such a chord
// lets no point count.
float DistanceFromChord(fz_point f, fz_point l, fz_point p) noexcept;

// Thins the points strictly between first and last (indices of the stroke's
// current points) with tolerance T, Douglas-Peucker style: the point farthest
// from the chord (only a distance above 0 counts, the lowest index wins ties)
// is removed when it is nearer than T; either way the range is split there
// and both parts are thinned with their own chords, the right part first.
// Points are removed one at a time, so a point that stays may lie close to a
// later chord. The splitting runs on an explicit stack rather than by
// recursion, so a long winding stroke cannot exhaust the thread's stack;
// points are unlinked while thinning and compacted once at the end. When
// memory for the bookkeeping runs out, nothing is removed.
void ThinStrokeRange(InkStroke* stroke, int32_t first, int32_t last, float tolerance) noexcept;

// Prepares a pen stroke in place (tolerance T, dot size W):
//  1. consecutive duplicates (x and y exactly equal) are removed;
//  2. the points from the second to the last but one are thinned
//     (ThinStrokeRange(1, count - 2));
//  3. a stroke of at most 6 points whose end points lie less than W apart on
//     both axes becomes a horizontal dash as wide as W: (a + W, y0), (a, y0)
//     with a = x0 - W / 2;
//  4. any other stroke becomes (x0, y0 - 1), the samples at t = 0, 0.25, 0.5,
//     0.75, 1 of the uniform cubic B-spline of every window of four
//     consecutive points (a sample equal to the one before it left out), then
//     (xLast, yLast + 1).
// Nothing happens to a stroke without points. Lack of memory leaves points
// unremoved (thinning) or the stroke unsmoothed.
// Returns: true when every step had the memory it needed (always for a
// stroke without points); false when lack of memory left a step undone.
bool PrepareStroke(InkStroke* stroke, float tolerance, float dotSize) noexcept;

// True when segments a-b and e-g meet (touching included).
bool SegmentsMeet(fz_point a, fz_point b, fz_point e, fz_point g) noexcept;

// The index of the first stroke that the polyline q of m points crosses: the
// lowest-index stroke met by the earliest polyline segment that meets any
// stroke; -1 when none is met, for m < 2 and for a null q. A stroke of one
// point has no segment and is never met.
int32_t HitTestStrokes(const InkStrokeList& strokes, const TovPoint* q, int32_t m) noexcept;

#endif
