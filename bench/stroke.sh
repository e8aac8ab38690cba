#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Stroke benchmark: the module's stroke preparation (PrepareStroke: repeated
# samples out, thinning, smoothing; on one stroke repeated, and on a
# different stroke every time) and AddInk end to end at 1k, 4k, 16k and 64k
# samples of a realistic pen stroke, beside plain MuPDF writing the same raw
# samples as an ink annotation in the same process (bench/stroke_bench).
# Prints microseconds per 1,000 samples and the ratios to MuPDF.
#
#   bench/stroke.sh
#
# Environment: REPS (repetitions, default 3; medians), MIN_TIME (seconds per
# repetition, default 0.2), JOBS (build jobs, default 8); BENCH_RESULTS=FILE
# also appends the figures to FILE as "RESULT NAME OURS PEER UNIT" lines
# (bench/report.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTOVPDF_BUILD_BENCH=ON -DTOVPDF_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-8}" --target stroke_bench >/dev/null

out=$("$build/bench/stroke_bench" --benchmark_repetitions="${REPS:-3}" \
  --benchmark_min_time="${MIN_TIME:-0.2}" --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true)
echo "$out" | grep -v '^stroke '
if [ -n "${BENCH_RESULTS:-}" ]; then
  echo "$out" | awk '
    $1 == "stroke" { v[$2 "/" $3] = $4; if ($2 == "mupdf") n[++count] = $3 }
    END {
      for (i = 1; i <= count; ++i) {
        s = n[i]
        printf "RESULT stroke_prepare/%d %s %s us/1k\n", s, v["prepare/" s], v["mupdf/" s]
        printf "RESULT stroke_addink/%d %s %s us/1k\n", s, v["addink/" s], v["mupdf/" s]
      }
      # How the whole cost grows from the smallest stroke to the largest.
      a = n[1]; b = n[count]
      if (v["prepare/" a] > 0 && v["mupdf/" a] > 0 && v["varied/" a] > 0) {
        printf "RESULT stroke_growth/prepare:%d:%d %.3f %.3f x\n", b, a, b / a * v["prepare/" b] / v["prepare/" a],
          b / a * v["mupdf/" b] / v["mupdf/" a]
        printf "RESULT stroke_growth/varied:%d:%d %.3f %.3f x\n", b, a, b / a * v["varied/" b] / v["varied/" a],
          b / a * v["mupdf/" b] / v["mupdf/" a]
      }
    }' >>"$BENCH_RESULTS"
fi
