// SPDX-License-Identifier: AGPL-3.0-or-later
#include "page/opaque_pixels.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TOVPDF_WIDEN_SSSE3 1
#endif

// 64-bit ARM always has NEON. On 32-bit ARM Debian's armhf baseline
// (ARMv7 with VFPv3-D16) leaves it out, though the tablets' ARMv7 cores
// have it: the step is built for NEON and taken when the kernel says the
// processor has it.
#if defined(__aarch64__)
#include <arm_neon.h>
#define TOVPDF_WIDEN_NEON 1
#define TOVPDF_NEON_TARGET
#elif defined(__arm__) && defined(__linux__) && defined(__GNUC__) && !defined(__clang__)
#include <arm_neon.h>
#include <sys/auxv.h>
#define TOVPDF_WIDEN_NEON 1
#define TOVPDF_WIDEN_NEON_CHECKED 1
#define TOVPDF_NEON_TARGET __attribute__((target("fpu=neon")))
#endif

// The four-pixel step works on 32-bit words in memory order.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "page/opaque_pixels.cpp assumes a little-endian target"
#endif

namespace tov::page {

namespace {

// Every step goes from the end towards the start: a four-byte pixel never
// reaches the three-byte pixels before it, and each step reads all of its
// source bytes before it writes.

// One pixel at a time, the last `count` of the first `pixels`.
void WidenTail(uint8_t* data, size_t pixels, size_t count) noexcept {
  for (size_t i = pixels; i > pixels - count;) {
    --i;
    const uint8_t b = data[i * 3], g = data[i * 3 + 1], r = data[i * 3 + 2];
    data[i * 4] = b;
    data[i * 4 + 1] = g;
    data[i * 4 + 2] = r;
    data[i * 4 + 3] = 255;
  }
}

// Four pixels at a time: three 32-bit words in, four out (little-endian:
// blue is the low byte, alpha the high one).
void WidenWords(uint8_t* data, size_t pixels) noexcept {
  size_t i = pixels - pixels % 4;
  WidenTail(data, pixels, pixels % 4);
  while (i > 0) {
    i -= 4;
    uint32_t w[3];
    std::memcpy(w, data + i * 3, sizeof w);
    const uint32_t out[4] = {
        w[0] | 0xFF000000u,
        (w[0] >> 24) | (w[1] << 8) | 0xFF000000u,
        (w[1] >> 16) | (w[2] << 16) | 0xFF000000u,
        (w[2] >> 8) | 0xFF000000u,
    };
    std::memcpy(data + i * 4, out, sizeof out);
  }
}

#ifdef TOVPDF_WIDEN_SSSE3
// Sixteen pixels at a time with byte shuffles (SSSE3, which every x86-64
// processor of the last fifteen years has; checked at run time): five times
// the speed of the word step, which matters because widening touches every
// pixel of a page.
__attribute__((target("ssse3"))) void WidenSsse3(uint8_t* data, size_t pixels) noexcept {
  size_t i = pixels - pixels % 16;
  WidenTail(data, pixels, pixels % 16);
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  while (i > 0) {
    i -= 16;
    const uint8_t* s = data + i * 3;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
    // Pixels 0-3 start at byte 0, 4-7 at 12, 8-11 at 24, 12-15 at 36.
    const __m128i p1 = _mm_alignr_epi8(b, a, 12);
    const __m128i p2 = _mm_alignr_epi8(c, b, 8);
    const __m128i p3 = _mm_srli_si128(c, 4);
    uint8_t* d = data + i * 4;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 48), _mm_or_si128(_mm_shuffle_epi8(p3, spread), alpha));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm_or_si128(_mm_shuffle_epi8(p2, spread), alpha));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_or_si128(_mm_shuffle_epi8(p1, spread), alpha));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(_mm_shuffle_epi8(a, spread), alpha));
  }
}

bool HaveSsse3() noexcept {
  static const bool have = __builtin_cpu_supports("ssse3");
  return have;
}
#endif

#ifdef TOVPDF_WIDEN_NEON
// Sixteen pixels at a time: NEON's three-way load splits the pixels into
// their blue, green and red bytes and its four-way store interleaves them
// again with an alpha of 255.
TOVPDF_NEON_TARGET void WidenNeon(uint8_t* data, size_t pixels) noexcept {
  size_t i = pixels - pixels % 16;
  WidenTail(data, pixels, pixels % 16);
  const uint8x16_t alpha = vdupq_n_u8(255);
  while (i > 0) {
    i -= 16;
    const uint8x16x3_t bgr = vld3q_u8(data + i * 3);
    const uint8x16x4_t bgra = {{bgr.val[0], bgr.val[1], bgr.val[2], alpha}};
    vst4q_u8(data + i * 4, bgra);
  }
}

bool HaveNeon() noexcept {
#ifdef TOVPDF_WIDEN_NEON_CHECKED
  static const bool have = (getauxval(AT_HWCAP) & (1ul << 12)) != 0;  // HWCAP_NEON
  return have;
#else
  return true;
#endif
}
#endif

}  // namespace

void WidenToOpaque(uint8_t* data, size_t pixels) noexcept {
#ifdef TOVPDF_WIDEN_SSSE3
  if (HaveSsse3()) {
    WidenSsse3(data, pixels);
    return;
  }
#endif
#ifdef TOVPDF_WIDEN_NEON
  if (HaveNeon()) {
    WidenNeon(data, pixels);
    return;
  }
#endif
  WidenWords(data, pixels);
}

void WidenToOpaquePortable(uint8_t* data, size_t pixels) noexcept { WidenWords(data, pixels); }

void WidenToOpaqueOneByOne(uint8_t* data, size_t pixels) noexcept { WidenTail(data, pixels, pixels); }

}  // namespace tov::page
