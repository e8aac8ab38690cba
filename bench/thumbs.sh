#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Thumbnail benchmark: pages per second of a full background export run
# (`tovpdf thumbs`, 480 pixels on the longer side, PNG) against
# `mutool draw -w 480 -h 480` writing PNG and `pdftoppm -scale-to 480 -png`,
# all in one run on the same PDF, and the export held to one thread
# (TOVPDF_EXPORT_THREADS=1: what it draws with when no processor is idle),
# then the cost of a second run over the images that exist. Prints medians
# and ratios. On four processors: taskset -c 0-3 bench/thumbs.sh.
#
#   bench/thumbs.sh [FILE.pdf]      (default: gnuplot's 311-page manual)
#
# Environment: REPS (default 3); BENCH_RESULTS=FILE also appends the figures
# to FILE as "RESULT NAME OURS PEER UNIT" lines (bench/report.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
reps=${REPS:-3}
pdf=${1:-/usr/share/doc/gnuplot/gnuplot.pdf}
if [ ! -r "$pdf" ] && [ "$pdf" = /usr/share/doc/gnuplot/gnuplot.pdf ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq gnuplot-doc >/dev/null
fi
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVPDF_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-8}" --target tovpdf_cli >/dev/null
tovpdf="$build/tools/tovpdf"
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc -l; }
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

declare -A times
for ((r = 0; r < reps; r++)); do
  rm -rf "$work"/*; mkdir -p "$work/t" "$work/o" "$work/m" "$work/p"
  times[tovpdf]+="$(seconds "$tovpdf" thumbs "$pdf" "$work/t/page-") "
  times[again]+="$(seconds "$tovpdf" thumbs "$pdf" "$work/t/page-") "
  times[one]+="$(TOVPDF_EXPORT_THREADS=1 seconds "$tovpdf" thumbs "$pdf" "$work/o/page-") "
  times[mutool]+="$(seconds mutool draw -q -w 480 -h 480 -o "$work/m/%06d.png" "$pdf") "
  times[pdftoppm]+="$(seconds pdftoppm -scale-to 480 -png "$pdf" "$work/p/p") "
done

med() { echo "${times[$1]}" | tr ' ' '\n' | grep . | median; }
t=$(med tovpdf); a=$(med again); m=$(med mutool); p=$(med pdftoppm)
bytes() { du -sb "$1" | cut -f1; }
printf '%s: %d pages, %d repetitions (medians)\n' "$pdf" "$pages" "$reps"
printf '%-34s %9s %11s %10s\n' "" "seconds" "pages/s" "vs mutool"
for k in tovpdf one mutool pdftoppm; do
  v=$(med $k)
  name=$k; [ "$k" = one ] && name="tovpdf, one export thread"
  printf '%-34s %9.2f %11.1f %10.2f\n' "$name" "$v" "$(echo "$pages / $v" | bc -l)" "$(echo "$m / $v" | bc -l)"
done
printf '%-34s %9.2f %11s %10s\n' "tovpdf, second run (images exist)" "$a" \
  "$(printf '%.2f ms/page' "$(echo "$a * 1000 / $pages" | bc -l)")" ""
rm -rf "$work"/*; mkdir -p "$work/t" "$work/m"
"$tovpdf" thumbs "$pdf" "$work/t/page-" >/dev/null; mutool draw -q -w 480 -h 480 -o "$work/m/%06d.png" "$pdf"
printf 'PNG bytes: tovpdf %d, mutool %d (ratio %.2f)\n' "$(bytes "$work/t")" "$(bytes "$work/m")" \
  "$(echo "$(bytes "$work/t") / $(bytes "$work/m")" | bc -l)"
if [ -n "${BENCH_RESULTS:-}" ]; then
  {
    printf 'RESULT thumbs_rate %.2f %.2f pages/s\n' "$(echo "$pages / $t" | bc -l)" "$(echo "$pages / $m" | bc -l)"
    printf 'RESULT thumbs_rate_one_thread %.2f %.2f pages/s\n' "$(echo "$pages / $(med one)" | bc -l)" "$(echo "$pages / $m" | bc -l)"
    printf 'RESULT thumbs_rate_pdftoppm %.2f %.2f pages/s\n' "$(echo "$pages / $t" | bc -l)" "$(echo "$pages / $p" | bc -l)"
    printf 'RESULT thumbs_png_bytes %d %d bytes\n' "$(bytes "$work/t")" "$(bytes "$work/m")"
  } >>"$BENCH_RESULTS"
fi
