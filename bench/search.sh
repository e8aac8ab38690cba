#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The reader extension's background search of every page against MuPDF's own
# page search (`mutool run` with page.search() on every page), side by side in
# one run, on a book of about 300 pages (default: gnuplot's 311-page manual).
# Run by hand:  bench/search.sh [BUILD] [FILE.pdf] [NEEDLE] [ROUNDS]
#
# Two figures:
#   search   in process: from the start of the search to its end callback
#            (the document already open) against the time of mutool's loop
#            over the pages measured inside its script (document already open)
#   process  `tovpdf search FILE NEEDLE --json` as a whole process against
#            `mutool run` of the same script as a whole process (start-up,
#            opening and printing included)
# Best of ROUNDS for each. With BENCH_RESULTS=FILE the figures are appended
# to FILE as "RESULT NAME OURS PEER UNIT" lines (bench/report.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
file=${2:-/usr/share/doc/gnuplot/gnuplot.pdf}
needle=${3:-plot}
rounds=${4:-5}
[ -f "$file" ] || { echo "search.sh: $file is missing (scripts/install-deps bench installs gnuplot-doc)" >&2; exit 1; }
out="$build/bench-search"
mkdir -p "$out"
cmake --build "$build" --target tovpdf tovpdf_cli >/dev/null
g++ -std=c++17 -O2 -Wall -Wextra -Iinclude bench/search_bench.cpp -o "$out/search_bench" \
  -L"$build" -ltovpdf -Wl,-rpath,"$(cd "$build" && pwd)" -pthread

cat >"$out/search.js" <<'JS'
var doc = new Document(scriptArgs[0]);
var n = doc.countPages(), hits = 0;
var t0 = Date.now();
for (var i = 0; i < n; ++i) hits += doc.loadPage(i).search(scriptArgs[1]).length;
var t1 = Date.now();
print("search " + (t1 - t0) + " ms " + hits + " hits " + n + " pages");
JS

best() {  # the smallest of the numbers on standard input
  sort -g | head -1
}
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

ours_line=$("$out/search_bench" "$file" "$needle" "$rounds")
ours=$(echo "$ours_line" | awk '{ print $2 }')
ours_hits=$(echo "$ours_line" | awk '{ print $4 }')
peer_runs=""
peer_hits=""
for r in $(seq "$rounds"); do
  line=$(mutool run "$out/search.js" "$file" "$needle" 2>/dev/null)
  peer_runs+="$(echo "$line" | awk '{ print $2 }')"$'\n'
  peer_hits=$(echo "$line" | awk '{ print $4 }')
done
peer=$(echo -n "$peer_runs" | best)

cli="$build/tools/tovpdf"
ours_proc=$(for r in $(seq "$rounds"); do t0=$(now_ms); "$cli" -q search "$file" "$needle" --json >/dev/null; t1=$(now_ms); echo $((t1 - t0)); done | best)
peer_proc=$(for r in $(seq "$rounds"); do t0=$(now_ms); mutool run "$out/search.js" "$file" "$needle" >/dev/null 2>&1; t1=$(now_ms); echo $((t1 - t0)); done | best)

pages=$(echo "$ours_line" | awk '{ print $6 }')
echo "search '$needle' in $file ($pages pages), best of $rounds"
echo "  hits: ours $ours_hits, mutool $peer_hits"
printf '  search   ours %8.1f ms   mutool %8.1f ms   ratio %.3f\n' "$ours" "$peer" "$(awk -v a="$ours" -v b="$peer" 'BEGIN { print a / b }')"
printf '  process  ours %8.1f ms   mutool %8.1f ms   ratio %.3f\n' "$ours_proc" "$peer_proc" "$(awk -v a="$ours_proc" -v b="$peer_proc" 'BEGIN { print a / b }')"
[ "$ours_hits" = "$peer_hits" ] || echo "  (the hit counts differ)"

# Peak memory (RSS) of a whole-document search as a process, on the book and
# on the book ten times over (qpdf), four cores: `tovpdf search` printing its
# hits, and with --json (the hits printed as one JSON document at the end),
# against mutool's loop over the same pages. A long book should cost no more
# memory than a short one.
long="$out/ten-times.pdf"
[ -f "$long" ] || qpdf --empty --pages "$file" "$file" "$file" "$file" "$file" "$file" "$file" "$file" "$file" "$file" -- "$long"
rss() { /usr/bin/time -f %M taskset -c 0-3 "$@" 2>&1 >/dev/null | tail -1; }
rss_text=$(rss "$cli" -q search "$file" "$needle"); rss_text_long=$(rss "$cli" -q search "$long" "$needle")
rss_json=$(rss "$cli" -q search "$file" "$needle" --json); rss_json_long=$(rss "$cli" -q search "$long" "$needle" --json)
rss_mu=$(rss mutool run "$out/search.js" "$file" "$needle"); rss_mu_long=$(rss mutool run "$out/search.js" "$long" "$needle")
long_pages=$(pdfinfo "$long" | awk '/^Pages:/ { print $2 }')
echo "peak RSS (KB), $pages pages / $long_pages pages:"
printf '  tovpdf search         %8s %8s   ratio %.3f\n' "$rss_text" "$rss_text_long" "$(awk -v a="$rss_text_long" -v b="$rss_text" 'BEGIN { print a / b }')"
printf '  tovpdf search --json  %8s %8s   ratio %.3f\n' "$rss_json" "$rss_json_long" "$(awk -v a="$rss_json_long" -v b="$rss_json" 'BEGIN { print a / b }')"
printf '  mutool run            %8s %8s   ratio %.3f\n' "$rss_mu" "$rss_mu_long" "$(awk -v a="$rss_mu_long" -v b="$rss_mu" 'BEGIN { print a / b }')"
if [ -n "${BENCH_RESULTS:-}" ]; then
  {
    echo "RESULT search_document $ours $peer ms"
    echo "RESULT search_process $ours_proc $peer_proc ms"
    echo "RESULT search_rss_growth $rss_text_long $rss_text KB"
    echo "RESULT search_rss_growth_json $rss_json_long $rss_json KB"
    echo "RESULT search_rss_long_vs_mutool $rss_text_long $rss_mu_long KB"
  } >>"$BENCH_RESULTS"
fi
