#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Grey drawing (8 bits; 4 bits dithered) against the BGRA render of the same
# page, on four cores (the device's count), the render threads on: builds
# bench/grey_bench (Release, in build-bench) and runs it on the fixture pages,
# the real manuals found on this machine and every FILE.pdf[:PAGE] given.
#
#   bench/grey.sh [FILE.pdf[:PAGE] ...]
#
# Environment: ROUNDS (default 40), CPUS (default 0-3), JOBS (build jobs,
# default 8), RUNS (default 1). With BEFORE=OTHER_BUILD_DIR (a build-bench of
# an earlier tree, grey_bench built there) the earlier build's grey_bench and
# this one take turns, RUNS times each, so that both see the same load; the
# ratios to Render are each build's own, measured in its run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVPDF_BUILD_BENCH=ON -DTOVPDF_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-8}" --target grey_bench >/dev/null
docs=()
for candidate in /usr/share/doc/libtasn1-doc/libtasn1.pdf:10 \
                 /usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf:4 \
                 /usr/share/doc/gnuplot/gnuplot.pdf:20; do
  [ -r "${candidate%:*}" ] && docs+=("$candidate")
done
docs+=("$@")
for ((run = 1; run <= ${RUNS:-1}; ++run)); do
  if [ -n "${BEFORE:-}" ]; then
    echo "== before ($BEFORE), run $run"
    taskset -c "${CPUS:-0-3}" "$BEFORE/bench/grey_bench" --rounds "${ROUNDS:-40}" "${docs[@]}"
    echo "== this build, run $run"
  fi
  taskset -c "${CPUS:-0-3}" "$build/bench/grey_bench" --rounds "${ROUNDS:-40}" "${docs[@]}"
done
