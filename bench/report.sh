#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The benchmark report: runs every benchmark of the project in one go
# (render, page turns, prepared turns, thumbnails, text, search, save, pictures to PDF, stroke preparation, peak
# memory of a thumbnail run), each against its peer in the same run, and
# prints ONE table (Markdown): benchmark | ours | peer | ratio | target.
#
#   bench/report.sh
#
# Every script runs with BENCH_RESULTS pointing at one file, to which it
# appends "RESULT NAME OURS PEER UNIT" lines beside its usual output; the
# table is made from those lines. Each script's own output goes to
# bench/out/report/NAME.log, the table also to bench/out/report/table.md.
# Ratios are ours / peer (for rates too: above 1 is faster there).
#
# Environment: REPS_RENDER (5), MIN_TIME (0.2), REPS_BANDED (20), ROUNDS (3,
# for banded and turns), TURNS (200), REPS_THUMBS (3),
# TEXT_ROUNDS (400), REPS_SEARCH (5), RUNS_IMAGES (5), REPS_SAVE (31), REPS_STROKE (3), REPS_CROWDED (31), REPS_LASSO (11), REPS_ERASE (31),
# REPS_NOTES (15),
# JOBS (8), ONLY (space-separated steps to run, e.g. "save stroke").
# With the defaults the whole run takes about five minutes.
set -uo pipefail
cd "$(dirname "$0")/.."
out=bench/out/report
mkdir -p "$out"
results="$out/results.txt"
: >"$results"
export BENCH_RESULTS="$PWD/$results"
export JOBS=${JOBS:-8}
steps=${ONLY:-"render banded turns prepare thumbs text search images2pdf save stroke crowded lasso memory notes"}

# What the scripts need beyond the project's own packages: Google Benchmark,
# GNU time and the 311-page manual.
scripts/install-deps
missing=()
for p in libbenchmark-dev time gnuplot-doc; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# One Release build of everything the scripts run.
echo "building (Release, build-bench) ..." >&2
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVPDF_BUILD_BENCH=ON \
  -DTOVPDF_BUILD_TESTS=OFF >/dev/null &&
  cmake --build build-bench -j "$JOBS" >"$out/build.log" 2>&1 ||
  { echo "build failed: see $out/build.log" >&2; exit 1; }

failed=()
step() {  # NAME COMMAND...
  local name=$1 start end
  shift
  case " $steps " in *" $name "*) ;; *) return 0 ;; esac
  printf '%-11s ... ' "$name" >&2
  start=$(date +%s)
  if "$@" >"$out/$name.log" 2>&1; then
    end=$(date +%s)
    echo "$((end - start)) s" >&2
  else
    echo "FAILED (see $out/$name.log)" >&2
    failed+=("$name")
  fi
}

total_start=$(date +%s)
step render env REPS="${REPS_RENDER:-5}" MIN_TIME="${MIN_TIME:-0.2}" bench/render.sh
step banded env REPS="${REPS_BANDED:-20}" ROUNDS="${ROUNDS:-3}" bench/banded.sh
step turns env TURNS="${TURNS:-200}" ROUNDS="${ROUNDS:-3}" bench/turns.sh
step prepare env TURNS="${TURNS:-200}" bench/prepare.sh
step thumbs env REPS="${REPS_THUMBS:-3}" bench/thumbs.sh
step text bench/text.sh build-bench "${TEXT_ROUNDS:-400}"
step search bench/search.sh build-bench /usr/share/doc/gnuplot/gnuplot.pdf plot "${REPS_SEARCH:-5}"
step images2pdf bench/images2pdf.sh build-bench "${RUNS_IMAGES:-5}"
step save env REPS="${REPS_SAVE:-31}" bench/save.sh
step stroke env REPS="${REPS_STROKE:-3}" MIN_TIME="${MIN_TIME:-0.2}" bench/stroke.sh
step crowded env REPS="${REPS_CROWDED:-31}" bench/crowded.sh
step lasso env REPS="${REPS_LASSO:-11}" REPS_ERASE="${REPS_ERASE:-31}" bench/lasso.sh
step memory bench/memory.sh
step notes env REPS="${REPS_NOTES:-15}" bench/notes.sh
total=$(($(date +%s) - total_start))

{
  echo "Benchmarks of $(git log -1 --format='%h %cs' 2>/dev/null || echo 'this tree'), run $(date -u '+%Y-%m-%d %H:%M UTC') in ${total} s"
  echo "on $(nproc) x $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo), load average $(cut -d' ' -f1-3 /proc/loadavg)"
  echo
  awk '
    function fmt(v,   a) {
      if (v == "-" || v == "") return "-"
      if (v == int(v)) return sprintf("%d", v)
      a = v < 0 ? -v : v
      if (a >= 1000) return sprintf("%.0f", v)
      if (a >= 100) return sprintf("%.1f", v)
      if (a >= 10) return sprintf("%.2f", v)
      return sprintf("%.3f", v)
    }
    function pages(label) { sub(/p$/, "", label); return label == 1 ? "1 page" : label " pages" }
    function row(label, ours, peer, unit, target, check,   ratio, verdict, c) {
      ratio = (peer == "-" || peer + 0 == 0 || ours == "-") ? "-" : sprintf("%.3f", ours / peer)
      verdict = ""
      if (check != "" && ratio != "-") {
        split(check, c, " ")
        if (c[1] == "le") verdict = (ratio + 0 <= c[2] + 0) ? ": met" : ": missed"
        if (c[1] == "ge") verdict = (ratio + 0 >= c[2] + 0) ? ": met" : ": missed"
        if (c[1] == "ours_le") verdict = (ours + 0 <= c[2] + 0) ? ": met" : ": missed"
      }
      printf "| %s | %s %s | %s%s | %s | %s%s |\n", label, fmt(ours), unit, fmt(peer),
             (peer == "-" ? "" : " " unit), ratio, target, verdict
    }
    BEGIN {
      print "| benchmark | ours | peer | ratio | target |"
      print "| --- | ---: | ---: | ---: | --- |"
    }
    $1 != "RESULT" { next }
    {
      name = $2; ours = $3; peer = $4; unit = $5
      split(name, part, "/")
      kind = part[1]; what = substr(name, length(kind) + 2)
      sub(/\/z/, " z", what)
    }
    kind == "render_first" {
      row("first render " what " (CPU) vs MuPDF load + draw", ours, peer, unit, "ratio <= 1.05", "le 1.05"); next }
    kind == "render_process" {
      if (what ~ / z1$/) row("`tovpdf render` " what " (process CPU) vs `mutool draw`", ours, peer, unit, "-", "")
      next }
    kind == "band_single" {
      split(what, b, "/"); t = b[2]; sub(/^t/, "", t)
      row("load + render z2.5 " b[1] " (" t " thread" (t == 1 ? "" : "s") ", wall) vs `mutool draw` single", ours, peer, unit,
          t == 1 ? "-" : "ratio <= 0.4", t == 1 ? "" : "le 0.4"); next }
    kind == "band_threaded" {
      split(what, b, "/"); t = b[2]; sub(/^t/, "", t)
      row("load + render z2.5 " b[1] " (" t " threads, wall) vs `mutool draw -T " t "` bands", ours, peer, unit,
          "ratio <= 1.0", "le 1.0"); next }
    kind == "insert_save" {
      row("insert + save " pages(what) " vs one-stroke save", ours, peer, unit, "ratio <= 1.5", "le 1.5"); next }
    kind == "note_summary" {
      row("summary of 1,000 notes on 300 pages vs MuPDF text of those pages", ours, peer, unit, "ratio <= 2.0", "le 2.0"); next }
    kind == "turn_median" {
      row("page turn z2 while the export runs vs idle, median of 200", ours, peer, unit, "ratio <= 1.15", "le 1.15"); next }
    kind == "turn_p90" {
      row("page turn z2 while the export runs vs idle, 90th percentile", ours, peer, unit, "ratio <= 1.15", "le 1.15"); next }
    kind == "prepared_turn" {
      row("turn to a prepared page z2 vs unprepared, " (what == "p90" ? "90th percentile" : "median") " of 200", ours, peer,
          unit, "ratio <= 0.1", "le 0.1"); next }
    kind == "prepared_turn_export" {
      row("the same while the export runs, " (what == "p90" ? "90th percentile" : "median"), ours, peer, unit,
          "ratio <= 0.15", "le 0.15"); next }
    kind == "prepared_reading_peak" {
      row("peak RSS reading 300 pages forward, preparation on vs off", ours, peer, unit, "ratio <= 1.5", "le 1.5"); next }
    kind == "export_rate_turning" {
      row("export pages/s while the host turns pages vs alone", ours, peer, unit, "ratio >= 0.8", "ge 0.8"); next }
    kind == "thumbs_rate" {
      row("thumbnails, gnuplot.pdf (311 pages) vs `mutool draw -w 480 -h 480`", ours, peer, unit,
          "ratio >= 3 with spare cores", "ge 3"); next }
    kind == "lasso_select" {
      row("lasso selecting 1,000 strokes vs one Render of that page at zoom 1 (4 cores)", ours, peer, unit, "ratio <= 0.5", "le 0.5"); next }
    kind == "lasso_move" {
      row("moving the 1,000 selected strokes vs one Render of that page at zoom 1 (4 cores)", ours, peer, unit, "ratio <= 2", "le 2"); next }
    kind == "partial_erase" {
      row("partial erase of a 2,000-sample stroke vs AddInk of that stroke (4 cores)", ours, peer, unit, "ratio <= 1.0", "le 1.0"); next }
    kind == "crowded_addink" {
      row("AddInk after a save, page of 1,000 strokes vs page of 10", ours, peer, unit, "ratio ~1", "le 1.5"); next }
    kind == "crowded_save" {
      row("Save after one stroke, page of 1,000 strokes vs page of 10", ours, peer, unit, "ratio ~1", "le 1.5"); next }
    kind == "crowded_addink_unsaved" {
      row("AddInk without a save between, page of 1,000 strokes vs page of 10", ours, peer, unit, "ratio ~1", "le 1.5"); next }
    kind == "thumbs_rate_one_thread" {
      row("thumbnails, the export on one thread (no processor idle) vs `mutool draw`", ours, peer, unit, "-", ""); next }
    kind == "thumbs_rate_pdftoppm" {
      row("thumbnails, the same vs `pdftoppm -scale-to 480`", ours, peer, unit, "-", ""); next }
    kind == "thumbs_png_bytes" {
      row("thumbnails, PNG bytes of all pages vs mutool", ours, peer, unit, "-", ""); next }
    kind == "thumbs_peak_rss" {
      row("peak RSS of a thumbnail run, " what " pages, vs `mutool draw`", ours, peer, unit, "for reference", ""); next }
    kind == "text_stext" {
      row("structured text + selection, dense page, vs `mutool draw -F stext`", ours, peer, unit,
          "measured against stext", ""); next }
    kind == "text_stext_load" {
      row("the same + LoadPage every round vs `mutool draw -F stext`", ours, peer, unit, "measured against stext", ""); next }
    kind == "search_document" {
      row("background search of every page, gnuplot.pdf (311 pages) vs `mutool run` page.search() on every page", ours, peer, unit,
          "ratio <= 1.0", "le 1.0"); next }
    kind == "search_rss_growth" {
      row("peak RSS of `tovpdf search`, the book ten times over vs the book", ours, peer, unit, "ratio ~1", "le 1.15"); next }
    kind == "search_rss_growth_json" {
      row("peak RSS of `tovpdf search --json`, the book ten times over vs the book", ours, peer, unit, "ratio ~1", "le 1.15"); next }
    kind == "search_rss_long_vs_mutool" {
      row("peak RSS of `tovpdf search` on the book ten times over vs `mutool run`", ours, peer, unit, "-", ""); next }
    kind == "search_process" {
      row("`tovpdf search` (process) vs `mutool run` searching every page (process)", ours, peer, unit, "-", ""); next }
    kind == "text_txt_load" {
      row("the same + LoadPage every round vs `mutool draw -F txt`", ours, peer, unit, "-", ""); next }
    kind == "images2pdf_time" {
      row("pictures to PDF, " what ": time vs img2pdf", ours, peer, unit, "ratio <= 0.2", "le 0.2"); next }
    kind == "images2pdf_size" {
      row("pictures to PDF, " what ": size vs img2pdf", ours, peer, unit, "ratio <= 1.01", "le 1.01"); next }
    kind == "save_time" {
      row("Save after one stroke, " pages(what) " vs MuPDF incremental save + fsync", ours, peer, unit, "-", ""); next }
    kind == "save_growth" {
      split(what, g, ":")
      row("Save time " pages(g[1]) " / " pages(g[2]) " (ours: the module, peer: MuPDF)", ours, peer, unit,
          "ours ~1 (no growth; met if <= 1.5)", "ours_le 1.5"); next }
    kind == "save_bytes_ink" {
      row("bytes one Save appends after one stroke, " pages(what) ", vs MuPDF", ours, peer, unit, "-", ""); next }
    kind == "save_bytes_highlight" {
      row("bytes one Save appends after one highlight, " pages(what), ours, peer, unit, "-", ""); next }
    kind == "stroke_prepare" {
      row("PrepareStroke, " what " samples, vs MuPDF writing them raw", ours, peer, unit, "us per 1k samples", ""); next }
    kind == "stroke_growth" {
      split(what, g, ":")
      row("PrepareStroke time, " g[2] " samples / " g[3] " (" (g[1] == "varied" ? "a different stroke every time" : "one stroke repeated") "; peer: MuPDF writing them raw)",
          ours, peer, unit, "ours <= 100 (64 times the samples)", "ours_le 100"); next }
    kind == "stroke_addink" {
      row("AddInk end to end, " what " samples, vs MuPDF writing them raw", ours, peer, unit, "us per 1k samples", ""); next }
    { row(name, ours, peer, unit, "-", "") }
  ' "$results"
} | tee "$out/table.md"

if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
