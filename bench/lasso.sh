#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Pen notebook benchmark, four cores, in one run: on a page of 1,000 strokes
# the lasso selecting all of them and moving all of them, each against one
# Render of that page at zoom 1 (bench/lasso_bench); and erasing part of a
# 2,000-sample stroke against drawing it with AddInk (bench/notebook_bench).
# Medians; ratios ours / peer.
#
#   bench/lasso.sh
#
# Environment: REPS (lasso runs, default 11), REPS_ERASE (default 31), JOBS
# (build jobs, default 8); BENCH_RESULTS=FILE also appends the figures to
# FILE as "RESULT NAME OURS PEER UNIT" lines (bench/report.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTOVPDF_BUILD_BENCH=ON -DTOVPDF_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-8}" --target lasso_bench notebook_bench >/dev/null
lasso=$(taskset -c 0-3 "$build/bench/lasso_bench" "${REPS:-11}")
erase=$(taskset -c 0-3 "$build/bench/notebook_bench" "${REPS_ERASE:-31}")
echo "$lasso" | grep -v '^lasso '
echo "$erase" | grep -v '^notebook '
if [ -n "${BENCH_RESULTS:-}" ]; then
  {
    echo "$lasso" | awk '$1 == "lasso" { print "RESULT lasso_select " $3 " " $2 " ms"; print "RESULT lasso_move " $4 " " $2 " ms" }'
    echo "$erase" | awk '$1 == "notebook" { print "RESULT partial_erase " $3 " " $5 " us" }'
  } >>"$BENCH_RESULTS"
fi
