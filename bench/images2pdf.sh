#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# A folder of pictures to one PDF: tovpdf images2pdf (TovCreatePdfFromFiles) side by
# side with img2pdf and mutool convert, in one run on the same pictures, in
# the same page order. For each mix of pictures it prints the median wall
# time of each tool over RUNS runs and the output size, both also as ratios
# to img2pdf.
#
#   bench/images2pdf.sh [BUILD_DIR] [RUNS]
#
# Mixes: "mixed" (12 photographs as JPEG, 6 pages as PNG), "photos" (24
# JPEGs), "pages" (12 PNGs). Run by hand, never by CI. Needs scripts/install-deps
# (img2pdf, mupdf-tools, python3-pil, poppler-utils) and the command-line host
# (built here when it is missing). With BENCH_RESULTS=FILE the figures are
# also appended to FILE as "RESULT NAME OURS PEER UNIT" lines (bench/report.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
out=bench/out/images2pdf
tovpdf="$build/tools/tovpdf"

if [ ! -x "$tovpdf" ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" -j "${JOBS:-8}" --target tovpdf_cli
fi

now_ns() { date +%s%N; }

# median_ms CMD...: runs the command $runs times, prints the median in ms.
median_ms() {
  local times=() start end
  for ((i = 0; i < runs; i++)); do
    start=$(now_ns)
    "$@" >/dev/null 2>&1
    end=$(now_ns)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.1f", t[int((NR + 1) / 2)] / 1000 }'
}

size() { wc -c <"$1"; }

# bench_mix NAME JPEGS PNGS
bench_mix() {
  local name=$1 jpegs=$2 pngs=$3
  local dir="$out/$name"
  mkdir -p "$dir"
  local files
  mapfile -t files < <(/usr/bin/python3 bench/make_pictures.py "$dir/pictures" "$jpegs" "$pngs")
  local input_bytes
  input_bytes=$(cat "${files[@]}" | wc -c)

  local t_tov t_img t_mu
  t_tov=$(median_ms "$tovpdf" images2pdf "$dir/pictures" "$dir/tovpdf.pdf")
  t_img=$(median_ms img2pdf -o "$dir/img2pdf.pdf" "${files[@]}")
  t_mu=$(median_ms mutool convert -o "$dir/mutool.pdf" "${files[@]}")

  # Every tool made one page per picture, and the JPEGs went in untouched.
  local f pages dct
  for f in tovpdf img2pdf mutool; do
    pages=$(pdfinfo "$dir/$f.pdf" | awk '/^Pages:/ { print $2 }')
    [ "$pages" = "${#files[@]}" ] || { echo "$name/$f.pdf has $pages pages, not ${#files[@]}" >&2; exit 1; }
  done
  dct=$(pdfimages -list "$dir/tovpdf.pdf" | awk 'NR > 2 && $9 == "jpeg"' | wc -l)
  [ "$dct" = "$jpegs" ] || { echo "$name/tovpdf.pdf stores $dct JPEGs as DCT, not $jpegs" >&2; exit 1; }
  qpdf --check "$dir/tovpdf.pdf" >/dev/null || { echo "$name/tovpdf.pdf fails qpdf --check" >&2; exit 1; }

  echo
  echo "$name: ${#files[@]} pictures ($jpegs JPEG, $pngs PNG), $input_bytes bytes; median of $runs runs"
  awk -v in_bytes="$input_bytes" -v tt="$t_tov" -v ti="$t_img" -v tm="$t_mu" \
      -v st="$(size "$dir/tovpdf.pdf")" -v si="$(size "$dir/img2pdf.pdf")" -v sm="$(size "$dir/mutool.pdf")" 'BEGIN {
    printf "  %-20s %9s %9s %11s %9s %10s\n", "tool", "time ms", "x img2pdf", "bytes", "x img2pdf", "x pictures"
    printf "  %-20s %9.1f %9.3f %11d %9.4f %10.4f\n", "tovpdf images2pdf", tt, tt / ti, st, st / si, st / in_bytes
    printf "  %-20s %9.1f %9.3f %11d %9.4f %10.4f\n", "img2pdf", ti, 1, si, 1, si / in_bytes
    printf "  %-20s %9.1f %9.3f %11d %9.4f %10.4f\n", "mutool convert", tm, tm / ti, sm, sm / si, sm / in_bytes
  }'
  if [ -n "${BENCH_RESULTS:-}" ]; then
    {
      echo "RESULT images2pdf_time/$name $t_tov $t_img ms"
      echo "RESULT images2pdf_size/$name $(size "$dir/tovpdf.pdf") $(size "$dir/img2pdf.pdf") bytes"
    } >>"$BENCH_RESULTS"
  fi
}

bench_mix mixed 12 6
bench_mix photos 24 0
bench_mix pages 0 12
