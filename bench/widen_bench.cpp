// SPDX-License-Identifier: AGPL-3.0-or-later
// Widening a page's three-byte pixels to BGRA: the step Render takes
// (WidenToOpaque: SSSE3 on x86-64, NEON on 64-bit ARM), the portable word
// step, and one pixel at a time, on the same A4 page at zoom 2 (1190 x 1684
// pixels). Each is timed as the best of ROUNDS rounds of REPS widenings and
// printed with its ratio to the one-pixel form.
//
//   widen_bench [ROUNDS [REPS]]     (default 7 rounds of 20)
//
// No library beyond the C++ one, so that a cross build runs it as it is under
// qemu-user (bench/widen.sh).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "page/opaque_pixels.h"

namespace {

using Widen = void (*)(uint8_t*, size_t) noexcept;

double BestMilliseconds(Widen widen, std::vector<uint8_t>& page, const std::vector<uint8_t>& source,
                        size_t pixels, int rounds, int reps) {
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    double total = 0;
    for (int k = 0; k < reps; ++k) {
      std::memcpy(page.data(), source.data(), source.size());
      const auto start = std::chrono::steady_clock::now();
      widen(page.data(), pixels);
      total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    best = std::min(best, total / reps);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const int reps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  const size_t pixels = size_t{1190} * 1684;
  std::vector<uint8_t> source(pixels * 3);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7 + i / 4096);
  std::vector<uint8_t> page(pixels * 4);
  struct Form {
    const char* name;
    Widen widen;
  } const forms[] = {
      {"one pixel at a time", &tov::page::WidenToOpaqueOneByOne},
      {"portable (32-bit words)", &tov::page::WidenToOpaquePortable},
      {"Render's (SIMD where present)", &tov::page::WidenToOpaque},
  };
  double base = 0;
  std::printf("%-32s %10s %10s\n", "widening", "ms/page", "vs one");
  for (const Form& f : forms) {
    const double ms = BestMilliseconds(f.widen, page, source, pixels, rounds, reps);
    if (base == 0) base = ms;
    std::printf("%-32s %10.3f %10.2f\n", f.name, ms, ms / base);
  }
  // Every form must give the same bytes as the last one's.
  std::vector<uint8_t> expected = page;
  std::memcpy(page.data(), source.data(), source.size());
  tov::page::WidenToOpaqueOneByOne(page.data(), pixels);
  if (page != expected) {
    std::fprintf(stderr, "widen_bench: the forms disagree\n");
    return 1;
  }
  return 0;
}
