#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Page insert and note summary benchmark (bench/notes_bench), both ratios
# measured side by side in one run on one book: the first 300 pages of
# gnuplot's manual (qpdf --pages), on four cores (taskset -c 0-3):
#  * an insert + save (a ruled page after the middle page, saved) against a
#    one-stroke save of the same book (the Save after one 50-sample stroke on
#    the middle page; printed also with the page's load and the stroke); each
#    on a fresh copy, the two alternated, medians;
#  * the summary of every note (TovLoadNoteSummary + its JSON) of the book
#    with 1,000 notes (highlights over lines and pen strokes, on every page)
#    against plain MuPDF extracting the text of the annotated pages, both
#    opening the file.
#
#   bench/notes.sh [FILE.pdf]      (default: /usr/share/doc/gnuplot/gnuplot.pdf)
#
# Environment: REPS (default 15), JOBS (build jobs, default 8); BENCH_RESULTS
# as for the other scripts (bench/report.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
reps=${REPS:-15}
source_pdf=${1:-/usr/share/doc/gnuplot/gnuplot.pdf}
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTOVPDF_BUILD_BENCH=ON -DTOVPDF_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-8}" --target notes_bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
qpdf --empty --pages "$source_pdf" 1-300 -- "$work/book.pdf"

out=$(taskset -c 0-3 "$build/bench/notes_bench" "$reps" "$work/book.pdf" 1000)
get() { echo "$out" | awk -v k="$1" '$1 == k { print $2 }'; }
ratio() { echo "$1 / $2" | bc -l; }
echo "book: the first 300 pages of $source_pdf; medians of $reps runs each, on cores 0-3"
printf 'insert + save     %9.3f ms | one-stroke save %9.3f ms | ratio %.2f (target <= 1.5)\n' \
  "$(get insert_ms)" "$(get stroke_ms)" "$(ratio "$(get insert_ms)" "$(get stroke_ms)")"
printf '                               | load + stroke + save %9.3f ms | ratio %.2f\n' \
  "$(get stroke_whole_ms)" "$(ratio "$(get insert_ms)" "$(get stroke_whole_ms)")"
printf 'summary, %d notes %9.3f ms | text of %d pages %9.3f ms | ratio %.2f (target <= 2.0)\n' \
  "$(get notes)" "$(get summary_ms)" "$(get pages)" "$(get text_ms)" "$(ratio "$(get summary_ms)" "$(get text_ms)")"
if [ -n "${BENCH_RESULTS:-}" ]; then
  {
    echo "RESULT insert_save/300p $(get insert_ms) $(get stroke_ms) ms"
    echo "RESULT note_summary/300p_1000notes $(get summary_ms) $(get text_ms) ms"
  } >>"$BENCH_RESULTS"
fi
