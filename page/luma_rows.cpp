// SPDX-License-Identifier: AGPL-3.0-or-later
#include "page/luma_rows.h"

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

}  // namespace

void LumaOfBgra(const uint8_t* bgra, uint8_t* grey, size_t count) noexcept {
  size_t i = 0;
#if defined(__SSE2__)
  // Eight pixels a step: each pixel's samples widened to 16 bits, blue and
  // green, red and alpha multiplied and added in pairs (alpha by 0), the
  // pairs of a pixel added, rounded and packed back to bytes.
  const __m128i weights = _mm_setr_epi16(kBlue, kGreen, kRed, 0, kBlue, kGreen, kRed, 0);
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi32(16384);
  auto four = [&](__m128i pixels) {
    const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi8(pixels, zero), weights);
    const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi8(pixels, zero), weights);
    const __m128 l = _mm_castsi128_ps(lo), h = _mm_castsi128_ps(hi);
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(l, h, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(l, h, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(even, odd), half), 15);
  };
  for (; i + 8 <= count; i += 8) {
    const __m128i a = four(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bgra + 4 * i)));
    const __m128i b = four(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bgra + 4 * i + 16)));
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
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = bgr + 3 * i;
    grey[i] = Luma(p[0], p[1], p[2]);
  }
}

}  // namespace tov::page
