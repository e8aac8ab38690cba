#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Turns to a page made ready in the background against the same turns
# unprepared (bench/prepare_bench: LoadPage + Render at zoom 2, median and
# 90th percentile of 200 turns reading forward with a reader's pause between
# turns, idle and beside the background export), and the peak memory (GNU
# time's maximum resident set size) of reading 300 pages forward with the
# preparation on against off. On pages 1-300 of gnuplot's manual (qpdf),
# on four processors (taskset -c 0-3, the device's count).
#
#   bench/prepare.sh [FILE.pdf]
#
# Environment: TURNS (default 200), DWELL (ms between turns, default 30),
# JOBS (build jobs, default 8); BENCH_RESULTS=FILE appends RESULT lines.
set -euo pipefail
cd "$(dirname "$0")/.."
src=${1:-/usr/share/doc/gnuplot/gnuplot.pdf}
if [ ! -r "$src" ] && [ "$src" = /usr/share/doc/gnuplot/gnuplot.pdf ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq gnuplot-doc >/dev/null
fi
[ -x /usr/bin/time ] || { echo "prepare.sh needs GNU time (Debian package time)" >&2; exit 1; }
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVPDF_BUILD_BENCH=ON -DTOVPDF_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-8}" --target prepare_bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
qpdf --empty --pages "$src" 1-300 -- "$work/book.pdf"
bench=(taskset -c 0-3 "$build/bench/prepare_bench")

"${bench[@]}" --turns "${TURNS:-200}" --dwell "${DWELL:-30}" "$work/book.pdf"

peak_kb() {  # ARGS...: prepare_bench's maximum resident set size in KB
  /usr/bin/time -f %M -o "$work/rss" "${bench[@]}" "$@" >/dev/null 2>&1
  cat "$work/rss"
}
on=$(peak_kb --read 300 --dwell 5 --prepare "$work/book.pdf")
off=$(peak_kb --read 300 --dwell 5 "$work/book.pdf")
awk -v on="$on" -v off="$off" 'BEGIN {
  printf "peak memory reading 300 pages: preparation on %d KB, off %d KB, ratio %.3f\n", on, off, on / off }'
if [ -n "${BENCH_RESULTS:-}" ]; then
  echo "RESULT prepared_reading_peak $on $off KB" >>"$BENCH_RESULTS"
fi
