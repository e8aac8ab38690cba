// SPDX-License-Identifier: AGPL-3.0-or-later
// Annotation records written word by word, as a host stores them: for tests
// and fuzz seeds that need records the module did not write itself.
#ifndef TOVPDF_TESTS_SUPPORT_RECORDS_H
#define TOVPDF_TESTS_SUPPORT_RECORDS_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "tovpdf/tovpdf.h"

namespace tovtest {

inline uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// An ink record: strokes of points, colour word, colour count, width.
inline std::vector<uint32_t> InkRecord(const std::vector<std::vector<TovPoint>>& strokes,
                                       uint32_t colourWord = 0x000000FFu, uint32_t colourCount = 3,
                                       uint32_t width = 2) {
  std::vector<uint32_t> r = {TOV_RECORD_INK, 0, static_cast<uint32_t>(strokes.size()), colourWord,
                             colourCount, width};
  for (const auto& stroke : strokes) {
    r.push_back(0xFEF00000u | static_cast<uint32_t>(stroke.size()));
    for (const TovPoint& p : stroke) {
      r.push_back(FloatBits(p.x));
      r.push_back(FloatBits(p.y));
    }
  }
  r.push_back(TOV_RECORD_INK);
  r[1] = static_cast<uint32_t>(r.size());
  return r;
}

}  // namespace tovtest

#endif
