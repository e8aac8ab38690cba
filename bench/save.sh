#!/usr/bin/env bash
# Save benchmark: one incremental save after one pen stroke, through the
# module (bench/save_bench, public header only) and through plain MuPDF
# (bench/save_peer: pdf_save_document with do_incremental into a fresh copy),
# in one run on a one-page fixture, on gnuplot's 311-page manual and on the
# manual doubled (qpdf --empty --pages f.pdf f.pdf --). Prints the bytes that
# one stroke and one highlight append, the save times and how they grow from
# the small file to the large ones: an incremental save should cost the same
# whatever the size of the file it appends to.
#
#   bench/save.sh [FILE.pdf]      (default: /usr/share/doc/gnuplot/gnuplot.pdf)
#
# Environment: REPS (saves per file, each on a fresh copy; default 15),
# JOBS (build jobs, default 8); BENCH_RESULTS=FILE also appends the figures
# to FILE as "RESULT NAME OURS PEER UNIT" lines (bench/report.sh).
#
# The module's Save flushes the file to stable storage before it returns, so
# its times are set against MuPDF's save followed by an fsync (MuPDF's bare
# save time is printed beside). Every copy is flushed before it is opened,
# so a flush has only the update to write.
set -euo pipefail
cd "$(dirname "$0")/.."
reps=${REPS:-15}
large=${1:-/usr/share/doc/gnuplot/gnuplot.pdf}
if [ ! -r "$large" ] && [ "$large" = /usr/share/doc/gnuplot/gnuplot.pdf ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq gnuplot-doc >/dev/null
fi
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTOVPDF_BUILD_BENCH=ON -DTOVPDF_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-8}" --target save_bench save_peer make_sample_pdf >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The small file: one page of 60 text lines (so that a line can be marked).
"$build/tools/make_sample_pdf" --dense-text "$work/small.pdf"
qpdf --empty --pages "$large" "$large" -- "$work/double.pdf"
docs=("small=$work/small.pdf" "large=$large" "double=$work/double.pdf")

ours=$("$build/bench/save_bench" "$reps" "${docs[@]}")
peer=$("$build/bench/save_peer" "$reps" "${docs[@]}")
# field KIND LABEL [COLUMN] from the programs' "KIND LABEL VALUE [MIN]" lines
field() { awk -v k="$1" -v l="$2" -v c="${3:-3}" '$1 == k && $2 == l { print $c }'; }

pages() { pdfinfo "$1" | awk '/^Pages:/ { print $2 }'; }
echo "one incremental save after one pen stroke of 50 samples; median of $reps saves, each on a fresh copy"
echo "small: one page of text (make_sample_pdf --dense-text); large: $large; double: large twice over (qpdf)"
printf '%-8s %6s %9s | %9s %9s %9s | %9s %9s %11s %8s\n' "file" "pages" "bytes" "ink B" "MuPDF B" "mark B" \
  "save ms" "MuPDF ms" "+fsync ms" "ratio"
for label in small large double; do
  case $label in small) f=$work/small.pdf ;; large) f=$large ;; double) f=$work/double.pdf ;; esac
  printf '%-8s %6d %9d | %9d %9d %9d | %9.3f %9.3f %11.3f %8.2f\n' "$label" "$(pages "$f")" "$(wc -c <"$f")" \
    "$(echo "$ours" | field bytes_ink $label)" "$(echo "$peer" | field bytes_ink $label)" \
    "$(echo "$ours" | field bytes_highlight $label)" \
    "$(echo "$ours" | field save_ms $label)" "$(echo "$peer" | field save_ms $label)" \
    "$(echo "$peer" | field save_sync_ms $label)" \
    "$(echo "$(echo "$ours" | field save_ms $label) / $(echo "$peer" | field save_sync_ms $label)" | bc -l)"
done
echo "ink B: bytes that Save appends after the stroke (a second stroke after that save: $(echo "$ours" | field bytes_ink_again small) B on the small file);"
echo "mark B: after one highlight over a line; ratio: save ms / MuPDF +fsync ms"
growth() {  # LABEL: large/small save time, ours and MuPDF's
  local o p
  o=$(echo "$(echo "$ours" | field save_ms "$1") / $(echo "$ours" | field save_ms small)" | bc -l)
  p=$(echo "$(echo "$peer" | field save_sync_ms "$1") / $(echo "$peer" | field save_sync_ms small)" | bc -l)
  printf 'save time %s/small: tovpdf %.2f, MuPDF %.2f\n' "$1" "$o" "$p"
  [ -z "${BENCH_RESULTS:-}" ] || printf 'RESULT save_growth/%s %.3f %.3f x\n' "$1" "$o" "$p" >>"$BENCH_RESULTS"
}
growth large
growth double

if [ -n "${BENCH_RESULTS:-}" ]; then
  for label in small large double; do
    {
      echo "RESULT save_time/$label $(echo "$ours" | field save_ms $label) $(echo "$peer" | field save_sync_ms $label) ms"
      echo "RESULT save_bytes_ink/$label $(echo "$ours" | field bytes_ink $label) $(echo "$peer" | field bytes_ink $label) bytes"
      echo "RESULT save_bytes_highlight/$label $(echo "$ours" | field bytes_highlight $label) - bytes"
    } >>"$BENCH_RESULTS"
  done
fi
