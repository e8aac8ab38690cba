// SPDX-License-Identifier: AGPL-3.0-or-later
// Float-to-integer conversion toward zero, defined for every input.
//
// The ids and records of annotations are made of truncated coordinates,
// widths and colour components. A plain cast is undefined for NaN and for
// values outside the int32 range; this conversion gives those the value that
// the x86-64 conversion instructions give (INT32_MIN, the "integer
// indefinite"), so that ids and records of odd content are stable and equal
// to what the module has always produced on that processor.
#ifndef TOVPDF_ANNOT_TRUNC_INT_H
#define TOVPDF_ANNOT_TRUNC_INT_H

#include <cstdint>
#include <limits>

inline int32_t TruncToInt32(double value) noexcept {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

#endif
