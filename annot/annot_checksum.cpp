// SPDX-License-Identifier: AGPL-3.0-or-later
#include "annot/annot_checksum.h"

#include <cmath>

// Reduces annotation geometry to content checksums: strokes pass through the shared accumulator,
// rectangles contribute one rounded term each.
uint32_t StrokeChecksum(const StrokeSpan* strokes, int32_t strokeCount) noexcept {
  StrokeChecksumAccumulator sum;
  if (strokes != nullptr)
    for (int32_t i = 0; i < strokeCount; ++i) sum.AddStroke(strokes[i].points, strokes[i].count);
  return sum.Value();
}

int32_t TextMarkupChecksumTerm(const StextRect& r) noexcept {
  // An exact half rounds down: a sum of 30.5 gives floor(30.99999) = 30.
  const float term = std::floor(r.left + r.top + 0.49999f);
  return TruncToInt32(term);
}

uint32_t TextMarkupChecksum(ITovStextQuadList* quads) noexcept {
  if (quads == nullptr) return 0;
  uint32_t sum = 0;
  const int32_t count = quads->GetCount();
  for (int32_t i = 0; i < count; ++i) {
    const StextRect* r = quads->GetRectPtr(i);
    // Unsigned addition lets negative terms wrap: -1 alone ends as 0xFFFFFF.
    if (r != nullptr) sum += static_cast<uint32_t>(TextMarkupChecksumTerm(*r));
  }
  return sum & 0xFFFFFFu;
}
