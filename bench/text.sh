#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Structured text of a dense page (60 lines): the module's
# CreateStructuredTextPage + SelectText against `mutool draw -F stext` of the
# same page, side by side in one run. Run by hand:  bench/text.sh [BUILD] [ROUNDS]
#
# mutool is given the page ROUNDS times in one process (its start-up counted
# once), and writes the structured text as XML to /dev/null; per page it loads
# the page, runs it into structured text and prints it. The module's figures:
#   text   structured text + whole-page selection on a loaded page
#   +load  the same with the page load (contents recorded) in every round
# With BENCH_RESULTS=FILE the figures are also appended to FILE as
# "RESULT NAME OURS PEER UNIT" lines (bench/report.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-400}
out="$build/bench-text"
mkdir -p "$out"
cmake --build "$build" --target tovpdf make_sample_pdf >/dev/null
"$build/tools/make_sample_pdf" --dense-text "$out/dense.pdf"
g++ -std=c++17 -O2 -Wall -Wextra -Iinclude bench/text_bench.cpp -o "$out/text_bench" \
  -L"$build" -ltovpdf -Wl,-rpath,"$(cd "$build" && pwd)"

pages=$(printf '1,%.0s' $(seq "$rounds")); pages=${pages%,}
mutool_ms() {  # format
  local best=""
  for run in 1 2 3; do
    local t0 t1 ms
    t0=$(date +%s%N)
    mutool draw -q -F "$1" -o /dev/null "$out/dense.pdf" "$pages" 2>/dev/null
    t1=$(date +%s%N)
    ms=$(awk -v a="$t0" -v b="$t1" -v n="$rounds" 'BEGIN { printf "%.4f", (b - a) / 1e6 / n }')
    if [ -z "$best" ] || awk -v x="$ms" -v y="$best" 'BEGIN { exit !(x < y) }'; then best=$ms; fi
  done
  echo "$best"
}

ours=$("$out/text_bench" "$out/dense.pdf" 0 "$rounds")
text=$(echo "$ours" | awk '$1 == "text" { print $2 }')
load=$(echo "$ours" | awk '$1 == "+load" { print $2 }')
stext=$(mutool_ms stext)
txt=$(mutool_ms txt)
echo "dense page: 60 lines, $rounds rounds, best of 3 (ms per page)"
printf '  tovpdf text      %8.4f\n  tovpdf +load     %8.4f\n  mutool -F stext  %8.4f\n  mutool -F txt    %8.4f\n' \
  "$text" "$load" "$stext" "$txt"
awk -v a="$text" -v b="$load" -v s="$stext" -v t="$txt" 'BEGIN {
  printf "  ratio text/stext %.2f, +load/stext %.2f, text/txt %.2f, +load/txt %.2f\n", a / s, b / s, a / t, b / t }'
if [ -n "${BENCH_RESULTS:-}" ]; then
  {
    echo "RESULT text_stext $text $stext ms/page"
    echo "RESULT text_stext_load $load $stext ms/page"
    echo "RESULT text_txt_load $load $txt ms/page"
  } >>"$BENCH_RESULTS"
fi
