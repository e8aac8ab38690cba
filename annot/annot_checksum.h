// SPDX-License-Identifier: AGPL-3.0-or-later
// The content checksums of annotation ids (24 bits each).
//
// Ink: over every stroke of at least two points, over its points from the
// second to the last, the sum of x and y each truncated toward zero; the
// first point of a stroke does not take part. The sum wraps in 32 bits and
// its low 24 bits are the checksum.
//
// Text markup: over the rectangles of the quad list, the sum of
// floor(left + top + 0.49999) with every step in 32-bit float (0.49999, not
// 0.5); the sum wraps in 32 bits and its low 24 bits are the checksum.
#ifndef TOVPDF_ANNOT_ANNOT_CHECKSUM_H
#define TOVPDF_ANNOT_ANNOT_CHECKSUM_H

#include <cstdint>

#include "annot/trunc_int.h"
#include "tovpdf/tovpdf.h"

// Adds the strokes of an ink annotation one by one, from whatever storage the
// caller keeps them in. Point is any type with float members x and y
// (TovPoint, fz_point).
class StrokeChecksumAccumulator {
 public:
  template <class Point>
  void AddStroke(const Point* points, int32_t count) noexcept {
    if (points == nullptr || count < 2) return;
    for (int32_t k = 1; k < count; ++k) {
      sum_ += static_cast<uint32_t>(TruncToInt32(points[k].x));
      sum_ += static_cast<uint32_t>(TruncToInt32(points[k].y));
    }
  }

  // The 24-bit checksum of the strokes added so far.
  uint32_t Value() const noexcept { return sum_ & 0xFFFFFFu; }

 private:
  uint32_t sum_ = 0;  // unsigned, so the 32-bit sum wraps without overflow
};

// One stroke as a plain point array.
struct StrokeSpan {
  const TovPoint* points;
  int32_t count;
};

// The ink checksum of strokeCount strokes (none for a null array or a count
// of 0 or less).
uint32_t StrokeChecksum(const StrokeSpan* strokes, int32_t strokeCount) noexcept;

// One rectangle's term of the text-markup checksum.
int32_t TextMarkupChecksumTerm(const StextRect& r) noexcept;

// The text-markup checksum of a quad list, read through the interface; 0 for
// a null or empty list.
uint32_t TextMarkupChecksum(ITovStextQuadList* quads) noexcept;

#endif
