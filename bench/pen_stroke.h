// SPDX-License-Identifier: AGPL-3.0-or-later
// A realistic pen stroke for the benchmarks, made by code: a winding curve
// over the page as a hand draws it, sampled at a steady rate, with sensor
// noise, coordinates on the digitiser's grid, and samples repeated where the
// pen rests (the digitiser reports the same position again).
//
// Plain C++ only, so that the host programs (public header), the plain-MuPDF
// peers and the internal benchmarks all draw exactly the same points.
#ifndef TOVPDF_BENCH_PEN_STROKE_H
#define TOVPDF_BENCH_PEN_STROKE_H

#include <cmath>
#include <cstdint>
#include <vector>

namespace tovbench {

struct PenPoint {
  float x, y;
};

// count samples of the stroke, in page space (points, y down) of a Letter
// page. The same count always gives the same points; `shift` moves the
// whole stroke (so that repeated strokes do not lie on top of each other).
inline std::vector<PenPoint> MakePenStroke(int count, float shift = 0) {
  std::vector<PenPoint> out;
  out.reserve(static_cast<size_t>(count > 0 ? count : 0));
  uint32_t seed = 12345u;
  auto next = [&seed]() {  // 0 <= value < 1
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / 16777216.0;
  };
  // About 0.6 pt between samples: a pen moving at 120 pt/s sampled at 200 Hz.
  const double step = 0.002;
  double t = 0;
  while (static_cast<int>(out.size()) < count) {
    double x = 306 + 200 * std::sin(0.9 * t) + 45 * std::sin(5.3 * t);
    double y = 396 + 300 * std::sin(0.61 * t + 0.5) + 35 * std::cos(4.1 * t);
    x += (next() - 0.5) * 0.3 + shift;
    y += (next() - 0.5) * 0.3 + shift;
    // The digitiser's grid: a tenth of a point.
    const PenPoint p{static_cast<float>(std::round(x * 10) / 10),
                     static_cast<float>(std::round(y * 10) / 10)};
    out.push_back(p);
    // One sample in five is reported one to three more times.
    if (next() < 0.2) {
      const int repeats = 1 + static_cast<int>(next() * 3);
      for (int r = 0; r < repeats && static_cast<int>(out.size()) < count; ++r) out.push_back(p);
    }
    t += step;
  }
  return out;
}

}  // namespace tovbench

#endif
