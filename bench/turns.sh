#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Page turns (LoadPage + Render at zoom 2, 200 turns) while the background
# export writes page images of the same document, against idle turns, and
# the export's pages per second while the host turns pages against its rate
# alone (bench/turn_bench), on gnuplot's manual three times over (qpdf, 933 pages,
# so that the export outlasts the turns).
#
#   bench/turns.sh [FILE.pdf]
#
# Environment: TURNS (default 200), ROUNDS (default 3), JOBS (build jobs,
# default 8); BENCH_RESULTS=FILE appends RESULT lines.
set -euo pipefail
cd "$(dirname "$0")/.."
src=${1:-/usr/share/doc/gnuplot/gnuplot.pdf}
if [ ! -r "$src" ] && [ "$src" = /usr/share/doc/gnuplot/gnuplot.pdf ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq gnuplot-doc >/dev/null
fi
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVPDF_BUILD_BENCH=ON -DTOVPDF_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-8}" --target turn_bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
qpdf --empty --pages "$src" 1-z "$src" 1-z "$src" 1-z -- "$work/tripled.pdf"
"$build/bench/turn_bench" --turns "${TURNS:-200}" --rounds "${ROUNDS:-3}" "$work/tripled.pdf"
