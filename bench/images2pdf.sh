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
# The tools take turns in every run (one round: each tool once), so that a
# busy moment of the shared machine falls on all of them; besides the
# medians it prints the median and the spread (lowest, highest) of the
# per-round ratio to img2pdf. With BEFORE=OTHER_BUILD_DIR the command-line
# host of that build runs in the same rounds too (before and after a
# change, in one run).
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

# time_us CMD...: the wall time of one run of the command in microseconds.
time_us() {
  local start end
  start=$(now_ns)
  "$@" >/dev/null 2>&1
  end=$(now_ns)
  echo $(((end - start) / 1000))
}

# summary FILE COLUMN: "MEDIAN_MS RATIO_MEDIAN RATIO_LOW RATIO_HIGH" of the
# column's times (one round a line, img2pdf's in column 1).
summary() {
  awk -v c="$2" '{ t[NR] = $c; r[NR] = $c / $1 }
    function sort(a, n,   i, j, v) { for (i = 2; i <= n; i++) { v = a[i]; for (j = i - 1; j > 0 && a[j] > v; j--) a[j + 1] = a[j]; a[j + 1] = v } }
    END { n = NR; sort(t, n); sort(r, n); m = int((n + 1) / 2); printf "%.1f %.3f %.3f %.3f", t[m] / 1000, r[m], r[1], r[n] }' "$1"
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

  # One round a line: img2pdf, tovpdf, mutool[, the earlier tovpdf].
  local rounds="$dir/rounds.txt" r
  : >"$rounds"
  for ((r = 0; r < runs; r++)); do
    {
      time_us img2pdf -o "$dir/img2pdf.pdf" "${files[@]}"
      time_us "$tovpdf" images2pdf "$dir/pictures" "$dir/tovpdf.pdf"
      time_us mutool convert -o "$dir/mutool.pdf" "${files[@]}"
      [ -z "${BEFORE:-}" ] || time_us "$BEFORE/tools/tovpdf" images2pdf "$dir/pictures" "$dir/before.pdf"
    } | paste -sd' ' >>"$rounds"
  done
  local s_tov s_mu s_before="" t_tov t_img
  read -r t_img _ <<<"$(summary "$rounds" 1)"
  s_tov=$(summary "$rounds" 2)
  s_mu=$(summary "$rounds" 3)
  [ -z "${BEFORE:-}" ] || s_before=$(summary "$rounds" 4)
  t_tov=${s_tov%% *}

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
  echo "$name: ${#files[@]} pictures ($jpegs JPEG, $pngs PNG), $input_bytes bytes; $runs rounds"
  awk -v in_bytes="$input_bytes" -v ti="$t_img" -v stov="$s_tov" -v smu="$s_mu" -v sbefore="${s_before:-}" \
      -v st="$(size "$dir/tovpdf.pdf")" -v si="$(size "$dir/img2pdf.pdf")" -v sm="$(size "$dir/mutool.pdf")" '
    function row(label, s, bytes,   f) {
      split(s, f, " ")
      printf "  %-22s %9.1f %9.3f  %5.3f..%5.3f", label, f[1], f[2], f[3], f[4]
      if (bytes != "") printf " %11d %9.4f %10.4f", bytes, bytes / si, bytes / in_bytes
      printf "\n"
    }
    BEGIN {
      printf "  %-22s %9s %9s  %12s %11s %9s %10s\n", "tool", "median ms", "x img2pdf", "spread", "bytes", "x img2pdf", "x pictures"
      row("tovpdf images2pdf", stov, st)
      printf "  %-22s %9.1f %9.3f  %12s %11d %9.4f %10.4f\n", "img2pdf", ti, 1, "", si, 1, si / in_bytes
      row("mutool convert", smu, sm)
      if (sbefore != "") row("tovpdf (BEFORE build)", sbefore, "")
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
