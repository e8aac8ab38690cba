// SPDX-License-Identifier: AGPL-3.0-or-later
#include "page/luma_rows.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tov::page {

namespace {

// The weights in 15 bits (sum 32768), so that a pixel's sum fits the
// signed 16-bit multiply-and-add of the vector loop.
constexpr uint32_t kRed = 9798, kGreen = 19235, kBlue = 3735;

inline uint8_t Luma(uint32_t b, uint32_t g, uint32_t r) noexcept {
  return static_cast<uint8_t>((kBlue * b + kGreen * g + kRed * r + 16384u) >> 15);
}

#if defined(__SSE2__)
// The lumas of four pixels of four bytes each (blue, green, red and a
// fourth weighed 0), one in each 32-bit lane: each pixel's samples widened
// to 16 bits, blue and green, red and the fourth multiplied and added in
// pairs, the pairs of a pixel added and rounded.
inline __m128i LumaOfFour(__m128i pixels) noexcept {
  const __m128i weights = _mm_setr_epi16(kBlue, kGreen, kRed, 0, kBlue, kGreen, kRed, 0);
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi32(16384);
  const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi8(pixels, zero), weights);
  const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi8(pixels, zero), weights);
  const __m128 l = _mm_castsi128_ps(lo), h = _mm_castsi128_ps(hi);
  const __m128i even = _mm_castps_si128(_mm_shuffle_ps(l, h, _MM_SHUFFLE(2, 0, 2, 0)));
  const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(l, h, _MM_SHUFFLE(3, 1, 3, 1)));
  return _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(even, odd), half), 15);
}
#endif

}  // namespace

void LumaOfBgra(const uint8_t* bgra, uint8_t* grey, size_t count) noexcept {
  size_t i = 0;
#if defined(__SSE2__)
  // Eight pixels a step, four to a vector.
  for (; i + 8 <= count; i += 8) {
    const __m128i a = LumaOfFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bgra + 4 * i)));
    const __m128i b = LumaOfFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bgra + 4 * i + 16)));
    const __m128i words = _mm_packs_epi32(a, b);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(grey + i), _mm_packus_epi16(words, words));
  }
#endif
  for (; i < count; ++i) {
    const uint8_t* p = bgra + 4 * i;
    grey[i] = Luma(p[0], p[1], p[2]);
  }
}

void LumaOfBgr(const uint8_t* bgr, uint8_t* grey, size_t count) noexcept {
  size_t i = 0;
#if defined(__SSE2__)
  // As LumaOfBgra, each pixel read as the four bytes from its start (its
  // three and the next pixel's first, weighed 0): eight pixels a step while
  // a ninth follows them, so that no read passes the last pixel.
  auto word = [](const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  auto four = [&](const uint8_t* p) {
    return LumaOfFour(_mm_setr_epi32(word(p), word(p + 3), word(p + 6), word(p + 9)));
  };
  for (; i + 8 < count; i += 8) {
    const __m128i words = _mm_packs_epi32(four(bgr + 3 * i), four(bgr + 3 * i + 12));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(grey + i), _mm_packus_epi16(words, words));
  }
#endif
  for (; i < count; ++i) {
    const uint8_t* p = bgr + 3 * i;
    grey[i] = Luma(p[0], p[1], p[2]);
  }
}

void GreyToBgr(const uint8_t* grey, uint8_t* bgr, size_t count) noexcept {
  if (count == 0) return;
  // Four bytes a pixel, the fourth overwritten by the next pixel's first;
  // the last pixel's three alone.
  for (size_t i = 0; i + 1 < count; ++i) {
    const uint32_t v = grey[i] * 0x01010101u;
    std::memcpy(bgr + 3 * i, &v, sizeof v);
  }
  uint8_t* last = bgr + 3 * (count - 1);
  last[0] = last[1] = last[2] = grey[count - 1];
}

}  // namespace tov::page
