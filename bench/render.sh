#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The render benchmark in one run: builds the benchmark (Release, in
# build-bench), then measures the module against plain MuPDF in process and
# `tovpdf render` against `mutool draw` and `pdftoppm` as whole processes, on
# the built-in fixtures, on the real PDFs found on this machine and on every
# FILE.pdf[:PAGE] given (PAGE 0-based, default 0). Prints a table of ratios
# at the end.
#
#   bench/render.sh [FILE.pdf[:PAGE] ...]
#
# Environment: REPS (repetitions, default 5; the table uses the medians),
# MIN_TIME (seconds per repetition, default 0.3), JOBS (build jobs, default 8),
# BENCH_THREADED=1 (an idle thread in the process, as in a host application:
# the locks take their atomic paths).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTOVPDF_BUILD_BENCH=ON -DTOVPDF_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-8}" --target render_bench >/dev/null

# Real documents that Debian ships with some packages: typeset text with
# embedded fonts. A page well inside each, not the title page.
docs=()
for candidate in /usr/share/doc/libtasn1-doc/libtasn1.pdf:10 \
                 /usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf:4; do
  [ -r "${candidate%:*}" ] && docs+=("$candidate")
done
docs+=("$@")

# The figures here are the calling thread's CPU time, against single-threaded
# MuPDF: with the render threads on, the bands that other threads draw would
# not count. So the module draws on one thread here; bench/banded.sh measures
# the bands on threads (wall time).
export TOVPDF_RENDER_THREADS=1
exec "$build/bench/render_bench" \
  --benchmark_repetitions="${REPS:-5}" \
  --benchmark_min_time="${MIN_TIME:-0.3}" \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  "${docs[@]}"
