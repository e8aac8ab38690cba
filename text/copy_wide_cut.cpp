// SPDX-License-Identifier: AGPL-3.0-or-later
#include "text/copy_wide_cut.h"

#include <cstring>

namespace {

bool IsHighSurrogate(tovchar_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(tovchar_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

int32_t CopyWideCut(tovchar_t* dst, int32_t dstSize, const tovchar_t* src, int32_t units) noexcept {
  if (dst == nullptr || dstSize <= 0) return 0;
  if (src == nullptr || units < 0) units = 0;
  int32_t n = units < dstSize - 1 ? units : dstSize - 1;
  // A cut between a high and a low surrogate would leave half a character.
  if (n > 0 && n < units && IsHighSurrogate(src[n - 1]) && IsLowSurrogate(src[n])) --n;
  if (n > 0) std::memcpy(dst, src, static_cast<size_t>(n) * sizeof(tovchar_t));
  dst[n] = 0;
  return n;
}
