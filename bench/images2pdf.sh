#!/usr/bin/env bash
# A folder of pictures to one PDF: tovpdf images2pdf (TovCreatePdf) side by
# side with img2pdf and mutool convert, in one run on the same pictures, in
# the same page order. Prints the median wall time of each tool over RUNS
# runs, the output size, and both as ratios to img2pdf.
#
#   bench/images2pdf.sh [BUILD_DIR] [RUNS] [JPEGS] [PNGS]
#
# Run by hand, never by CI. Needs scripts/install-deps (img2pdf, mupdf-tools,
# python3-pil, poppler-utils) and a build of the command-line host.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
jpegs=${3:-12}
pngs=${4:-6}
out=bench/out/images2pdf
tovpdf="$build/tools/tovpdf"

if [ ! -x "$tovpdf" ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" -j "${JOBS:-8}" --target tovpdf_cli
fi

mkdir -p "$out"
pictures="$out/pictures"
mapfile -t files < <(/usr/bin/python3 bench/make_pictures.py "$pictures" "$jpegs" "$pngs")
input_bytes=$(cat "${files[@]}" | wc -c)
echo "pictures: ${#files[@]} ($jpegs JPEG, $pngs PNG), $input_bytes bytes"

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

t_tov=$(median_ms "$tovpdf" images2pdf "$pictures" "$out/tovpdf.pdf")
t_img=$(median_ms img2pdf -o "$out/img2pdf.pdf" "${files[@]}")
t_mu=$(median_ms mutool convert -o "$out/mutool.pdf" "${files[@]}")

size() { wc -c <"$1"; }
s_tov=$(size "$out/tovpdf.pdf")
s_img=$(size "$out/img2pdf.pdf")
s_mu=$(size "$out/mutool.pdf")

# Every tool made one page per picture, and the JPEGs went in untouched.
for f in tovpdf img2pdf mutool; do
  pages=$(pdfinfo "$out/$f.pdf" | awk '/^Pages:/ { print $2 }')
  [ "$pages" = "${#files[@]}" ] || { echo "$f.pdf has $pages pages, not ${#files[@]}" >&2; exit 1; }
done
dct=$(pdfimages -list "$out/tovpdf.pdf" | awk 'NR > 2 && $9 == "jpeg"' | wc -l)
[ "$dct" = "$jpegs" ] || { echo "tovpdf.pdf stores $dct JPEGs as DCT, not $jpegs" >&2; exit 1; }

awk -v runs="$runs" -v in_bytes="$input_bytes" \
    -v tt="$t_tov" -v ti="$t_img" -v tm="$t_mu" -v st="$s_tov" -v si="$s_img" -v sm="$s_mu" 'BEGIN {
  printf "median of %d runs\n", runs
  printf "%-22s %10s %8s %12s %8s %12s\n", "tool", "time ms", "x img2pdf", "bytes", "x img2pdf", "x pictures"
  printf "%-22s %10.1f %8.3f %12d %8.3f %12.3f\n", "tovpdf images2pdf", tt, tt / ti, st, st / si, st / in_bytes
  printf "%-22s %10.1f %8.3f %12d %8.3f %12.3f\n", "img2pdf", ti, 1, si, 1, si / in_bytes
  printf "%-22s %10.1f %8.3f %12d %8.3f %12.3f\n", "mutool convert", tm, tm / ti, sm, sm / si, sm / in_bytes
}'
