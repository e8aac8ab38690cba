#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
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
pages() { pdfinfo "$1" | awk '/^Pages:/ { print $2 }'; }
# Each file is named by its page count.
files=("$work/small.pdf" "$large" "$work/double.pdf")
labels=()
docs=()
for f in "${files[@]}"; do
  labels+=("$(pages "$f")p")
  docs+=("${labels[-1]}=$f")
done
small=${labels[0]}

ours=$("$build/bench/save_bench" "$reps" "${docs[@]}")
peer=$("$build/bench/save_peer" "$reps" "${docs[@]}")
# get PROGRAM-OUTPUT KIND LABEL: the value of the "KIND LABEL VALUE [MIN]" line
get() { echo "$1" | awk -v k="$2" -v l="$3" '$1 == k && $2 == l { print $3 }'; }
ratio() { echo "$1 / $2" | bc -l; }

echo "one incremental save after one pen stroke of 50 samples; median of $reps saves, each on a fresh copy"
echo "files: ${labels[0]} one page of text (make_sample_pdf --dense-text), ${labels[1]} $large, ${labels[2]} the same twice over (qpdf)"
printf '%-8s %9s | %9s %9s %9s | %9s %9s %11s %8s\n' "file" "bytes" "ink B" "MuPDF B" "mark B" \
  "save ms" "MuPDF ms" "+fsync ms" "ratio"
for i in 0 1 2; do
  l=${labels[$i]}
  printf '%-8s %9d | %9d %9d %9d | %9.3f %9.3f %11.3f %8.2f\n' "$l" "$(wc -c <"${files[$i]}")" \
    "$(get "$ours" bytes_ink "$l")" "$(get "$peer" bytes_ink "$l")" "$(get "$ours" bytes_highlight "$l")" \
    "$(get "$ours" save_ms "$l")" "$(get "$peer" save_ms "$l")" "$(get "$peer" save_sync_ms "$l")" \
    "$(ratio "$(get "$ours" save_ms "$l")" "$(get "$peer" save_sync_ms "$l")")"
done
echo "ink B: bytes that Save appends after the stroke (a second stroke after that save: $(get "$ours" bytes_ink_again "$small") B on the $small file);"
echo "mark B: after one highlight over a line; ratio: save ms / MuPDF +fsync ms"
for l in "${labels[@]:1}"; do
  printf 'save time %s/%s: tovpdf %.2f, MuPDF %.2f\n' "$l" "$small" \
    "$(ratio "$(get "$ours" save_ms "$l")" "$(get "$ours" save_ms "$small")")" \
    "$(ratio "$(get "$peer" save_sync_ms "$l")" "$(get "$peer" save_sync_ms "$small")")"
done

if [ -n "${BENCH_RESULTS:-}" ]; then
  {
    for l in "${labels[@]}"; do
      echo "RESULT save_time/$l $(get "$ours" save_ms "$l") $(get "$peer" save_sync_ms "$l") ms"
    done
    for l in "${labels[@]:1}"; do
      printf 'RESULT save_growth/%s:%s %.3f %.3f x\n' "$l" "$small" \
        "$(ratio "$(get "$ours" save_ms "$l")" "$(get "$ours" save_ms "$small")")" \
        "$(ratio "$(get "$peer" save_sync_ms "$l")" "$(get "$peer" save_sync_ms "$small")")"
    done
    for l in "${labels[@]}"; do
      echo "RESULT save_bytes_ink/$l $(get "$ours" bytes_ink "$l") $(get "$peer" bytes_ink "$l") bytes"
    done
    for l in "${labels[@]}"; do
      echo "RESULT save_bytes_highlight/$l $(get "$ours" bytes_highlight "$l") - bytes"
    done
  } >>"$BENCH_RESULTS"
fi
