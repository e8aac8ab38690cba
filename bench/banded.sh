#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Load + render at zoom 2.5 (a letter page at the device's zoom) of a dense
# fixture page and of two real pages: the module with 4 render threads and
# with threads off, against `mutool draw` single-threaded and with its banded
# renderer on 4 threads (`-T 4 -B ...`), all in one run (bench/band_bench).
#
#   bench/banded.sh [FILE.pdf[:PAGE] ...]
#
# Environment: REPS (renders per round, default 20), ROUNDS (default 5),
# JOBS (build jobs, default 8); BENCH_RESULTS=FILE appends RESULT lines.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVPDF_BUILD_BENCH=ON -DTOVPDF_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-8}" --target band_bench >/dev/null
docs=()
for candidate in /usr/share/doc/libtasn1-doc/libtasn1.pdf:10 \
                 /usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf:4; do
  [ -r "${candidate%:*}" ] && docs+=("$candidate")
done
docs+=("$@")
for threads in 4 1; do
  TOVPDF_RENDER_THREADS=$threads "$build/bench/band_bench" --reps "${REPS:-20}" --rounds "${ROUNDS:-5}" "${docs[@]}"
  echo
done
