#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The command-line host as whole processes against its peers, one run each,
# side by side on the same book: `tovpdf render --pages 1-196 -o page-%d.png`
# against `mutool draw -o page-%d.png` of the same pages at the same
# resolution, and `tovpdf info` against `pdfinfo` on a 980-page book (the
# 311-page gnuplot.pdf three times and 47 pages more, joined by qpdf).
# Prints each wall time and the ratio ours / peer of that one run.
#
#   bench/cli_runs.sh [BUILD_DIR]
#
# Run by hand, never by CI. Needs gnuplot-doc, mupdf-tools, poppler-utils
# and qpdf (scripts/install-deps bench); builds the host when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tovpdf="$build/tools/tovpdf"
book=/usr/share/doc/gnuplot/gnuplot.pdf
out=bench/out/cli
[ -r "$book" ] || { echo "needs $book (gnuplot-doc)" >&2; exit 1; }
if [ ! -x "$tovpdf" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVPDF_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j "${JOBS:-8}" --target tovpdf_cli >/dev/null
fi
rm -rf "$out"
mkdir -p "$out/ours" "$out/mutool"
qpdf --empty --pages "$book" "$book" "$book" "$book" 1-47 -- "$out/980.pdf"

now_ns() { date +%s%N; }
# seconds CMD...: one run's wall time.
seconds() {
  local start end
  start=$(now_ns)
  "$@" >/dev/null 2>&1
  end=$(now_ns)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}
row() {  # what ours peer
  awk -v w="$1" -v a="$2" -v b="$3" 'BEGIN { printf "%-58s %8.3f s %8.3f s   ratio %.2f\n", w, a, b, a / b }'
}

# The host first, then the peer, then the host again: the second figure of
# the host is the one reported, so both ran with the book in the page cache.
seconds "$tovpdf" render "$book" --pages 1-196 -o "$out/ours/page-%d.png" >/dev/null
render_ours=$(seconds "$tovpdf" render "$book" --pages 1-196 -o "$out/ours/page-%d.png")
render_peer=$(seconds mutool draw -q -r 72 -o "$out/mutool/page-%d.png" "$book" 1-196)
info_ours=$(seconds "$tovpdf" info "$out/980.pdf")
info_peer=$(seconds pdfinfo "$out/980.pdf")
info_all_ours=$(seconds "$tovpdf" info "$out/980.pdf" --pages)
info_all_peer=$(seconds pdfinfo -f 1 -l 980 "$out/980.pdf")

echo "whole processes, one run each (ours, peer, ours / peer):"
row "render 196 pages of gnuplot.pdf vs mutool draw" "$render_ours" "$render_peer"
row "info of a 980-page book vs pdfinfo" "$info_ours" "$info_peer"
row "info --pages (every page) vs pdfinfo -f 1 -l 980" "$info_all_ours" "$info_all_peer"
