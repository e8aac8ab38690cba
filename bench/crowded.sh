#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Crowded page benchmark: one more pen stroke (AddInk of 50 samples) and its
# Save on a page that already holds 1,000 strokes against the same on a page
# that holds 10 (bench/crowded_bench, public header only), four cores, in
# one run. Three figures per page: AddInk right after a save, the Save, and
# AddInk with no save between strokes. A stroke should cost the same however
# many strokes the page holds.
#
#   bench/crowded.sh
#
# Environment: REPS (strokes per page, default 31), JOBS (build jobs,
# default 8); BENCH_RESULTS=FILE also appends the figures to FILE as
# "RESULT NAME OURS PEER UNIT" lines (bench/report.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTOVPDF_BUILD_BENCH=ON -DTOVPDF_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-8}" --target crowded_bench >/dev/null
out=$(taskset -c 0-3 "$build/bench/crowded_bench" "${REPS:-31}" 10 1000)
echo "$out"
# get FIELD COUNT: a figure of the "crowded COUNT ADD SAVE UNSAVED" line
get() { echo "$out" | awk -v n="$2" -v f="$1" '$1 == "crowded" && $2 == n { print $f }'; }
printf '%-28s %10s %10s %8s\n' "median ms" "10 strokes" "1000" "ratio"
for f in 3:AddInk-after-save 4:Save 5:AddInk-unsaved; do
  k=${f%%:*}; name=${f#*:}
  printf '%-28s %10s %10s %8.3f\n' "$name" "$(get "$k" 10)" "$(get "$k" 1000)" \
    "$(echo "$(get "$k" 1000) / $(get "$k" 10)" | bc -l)"
done
if [ -n "${BENCH_RESULTS:-}" ]; then
  {
    echo "RESULT crowded_addink $(get 3 1000) $(get 3 10) ms"
    echo "RESULT crowded_save $(get 4 1000) $(get 4 10) ms"
    echo "RESULT crowded_addink_unsaved $(get 5 1000) $(get 5 10) ms"
  } >>"$BENCH_RESULTS"
fi
