#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Peak memory (maximum resident set size, GNU time's %M, in KB) of a whole
# thumbnail run: `tovpdf thumbs` (the background export of a 480-pixel PNG of
# every page) over 50 pages and over 500 pages of gnuplot's manual, and for
# reference `mutool draw -w 480 -h 480` writing the same PNGs. The 50-page
# file is pages 1-50 of the manual, the 500-page one pages 1-311 and then
# 1-189 (qpdf). A run whose peak grows with the page count keeps something
# per page.
#
#   bench/memory.sh [FILE.pdf]      (default: /usr/share/doc/gnuplot/gnuplot.pdf)
#
# Environment: JOBS (build jobs, default 8); BENCH_RESULTS=FILE also appends
# the figures to FILE as "RESULT NAME OURS PEER UNIT" lines (bench/report.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
src=${1:-/usr/share/doc/gnuplot/gnuplot.pdf}
if [ ! -r "$src" ] && [ "$src" = /usr/share/doc/gnuplot/gnuplot.pdf ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq gnuplot-doc >/dev/null
fi
[ -x /usr/bin/time ] || { echo "memory.sh needs GNU time (Debian package time)" >&2; exit 1; }
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVPDF_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-8}" --target tovpdf_cli >/dev/null
tovpdf="$build/tools/tovpdf"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

n=$(pdfinfo "$src" | awk '/^Pages:/ { print $2 }')
qpdf --empty --pages "$src" 1-50 -- "$work/p50.pdf"
qpdf --empty --pages "$src" 1-z "$src" "1-$((500 - n))" -- "$work/p500.pdf"

peak_kb() {  # COMMAND...: the command's maximum resident set size in KB
  /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1
  cat "$work/rss"
}

printf '%-10s %7s %14s %14s %8s\n' "file" "pages" "tovpdf KB" "mutool KB" "ratio"
for f in p50 p500; do
  pages=$(pdfinfo "$work/$f.pdf" | awk '/^Pages:/ { print $2 }')
  rm -rf "$work/t" "$work/m"; mkdir -p "$work/t" "$work/m"
  ours=$(peak_kb "$tovpdf" thumbs "$work/$f.pdf" "$work/t/page-")
  theirs=$(peak_kb mutool draw -q -w 480 -h 480 -o "$work/m/%06d.png" "$work/$f.pdf")
  made=$(find "$work/t" -name '*.png' | wc -l)
  [ "$made" = "$pages" ] || { echo "tovpdf thumbs wrote $made images for $pages pages" >&2; exit 1; }
  printf '%-10s %7d %14d %14d %8.2f\n' "$f" "$pages" "$ours" "$theirs" "$(echo "$ours / $theirs" | bc -l)"
  [ -z "${BENCH_RESULTS:-}" ] || echo "RESULT thumbs_peak_rss/$pages $ours $theirs KB" >>"$BENCH_RESULTS"
done
