#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Notebook benchmark: erasing part of a 2,000-sample pen stroke against
# drawing it with AddInk (bench/notebook_bench), medians of REPS runs.
#
#   bench/notebook.sh
#
# Environment: REPS (default 31), JOBS (build jobs, default 8).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTOVPDF_BUILD_BENCH=ON -DTOVPDF_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-8}" --target notebook_bench >/dev/null
"$build/bench/notebook_bench" "${REPS:-31}" | grep -v '^notebook '
