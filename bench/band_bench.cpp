// SPDX-License-Identifier: AGPL-3.0-or-later
// Load + render at zoom 2.5 (a letter page on the device's screen) through
// libtovpdf.so, against `mutool draw` on the same page at 180 dpi, single-
// threaded and with its own banded renderer on threads (-T, best of a few
// band heights), side by side in one run.
//
//   band_bench [--reps N] [--rounds R] FILE.pdf[:PAGE] ...   (PAGE 0-based)
//
// The module renders with as many threads as TOVPDF_RENDER_THREADS says
// (bench/banded.sh runs this with 4 and with 1). Ours: wall time of
// LoadPage + Render(2.5, white) + the releases, in process. mutool: the
// page drawn over and over in one process (load, display list, render, and
// writing a PPM to /dev/null, its cheapest output), per page, the first one
// left out like our warm-up (see MutoolPerPage).
// Rounds alternate ours and mutool's so that the machine's load hits both
// alike; medians over all rounds. With BENCH_RESULTS=FILE the figures are
// appended to FILE as RESULT lines (bench/report.sh).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/dense_pdf.h"
#include "tests/support/files.h"
#include "tovpdf/tovpdf.h"

namespace {

constexpr float kZoom = 2.5f;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Wall milliseconds of one mutool process that draws the page `pages`
// times.
double MutoolRun(const std::string& options, const std::string& path, int page1, int pages) {
  std::string list;
  for (int i = 0; i < pages; ++i) list += (i ? "," : "") + std::to_string(page1);
  const std::string cmd = "mutool draw -q " + options + " -r " + std::to_string(72 * kZoom) +
                          " -c rgb -F ppm -o /dev/null '" + path + "' " + list + " >/dev/null 2>&1";
  const auto start = std::chrono::steady_clock::now();
  if (std::system(cmd.c_str()) != 0) return -1;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// mutool's time per page, warm: a process that draws the page 1 + pages
// times, less one that draws it once (start-up, opening, the first page
// with its fonts), divided by pages. Its own timer (-s t) counts whole
// milliseconds, too coarse for a page of a few.
double MutoolPerPage(const std::string& options, const std::string& path, int page1, int pages) {
  const double once = MutoolRun(options, path, page1, 1);
  const double many = MutoolRun(options, path, page1, 1 + pages);
  if (once < 0 || many < 0) return 0;
  return std::max(0.0, many - once) / pages;
}

struct Doc {
  std::string name, path;
  int page = 0;
  int height = 0;  // pixels at kZoom
  ITovDocument* doc = nullptr;
  std::vector<double> ours, single;
  std::vector<std::vector<double>> threaded;  // per band height
  std::vector<int> bandHeights;
};

}  // namespace

int main(int argc, char** argv) {
  int reps = 20, rounds = 5;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--reps" && i + 1 < argc)
      reps = std::atoi(argv[++i]);
    else if (a == "--rounds" && i + 1 < argc)
      rounds = std::atoi(argv[++i]);
    else
      files.push_back(a);
  }
  const char* env = std::getenv("TOVPDF_RENDER_THREADS");
  const int threads = env != nullptr ? std::atoi(env) : 0;
  const int mutoolThreads = threads > 1 ? threads : 4;

  tovtest::TempDir dir;
  std::vector<Doc> docs;
  {
    Doc d;
    d.name = "dense";
    d.path = dir.File("dense.pdf");
    tovtest::WriteFile(d.path, tovbench::MakeDensePdf(2));
    docs.push_back(d);
  }
  for (const std::string& f : files) {
    Doc d;
    const size_t colon = f.rfind(':');
    d.path = colon == std::string::npos ? f : f.substr(0, colon);
    d.page = colon == std::string::npos ? 0 : std::atoi(f.c_str() + colon + 1);
    const size_t slash = d.path.rfind('/');
    d.name = d.path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (d.name.size() > 4) d.name.resize(d.name.size() - 4);
    d.name += ":" + std::to_string(d.page);
    docs.push_back(d);
  }

  ITovModule* module = TovGetModule();
  for (Doc& d : docs) {
    const std::u16string wide = tovtest::U16(d.path);
    if (module->OpenDocument(wide.c_str(), &d.doc) != TOV_OK) {
      std::fprintf(stderr, "band_bench: cannot open %s\n", d.path.c_str());
      return 1;
    }
    ITovPage* page = d.doc->LoadPage(d.page);
    ITovBitmap* bitmap = page != nullptr ? page->Render(kZoom, 1) : nullptr;  // warm-up
    if (bitmap == nullptr) {
      std::fprintf(stderr, "band_bench: cannot render %s\n", d.name.c_str());
      return 1;
    }
    d.height = bitmap->GetHeight();
    bitmap->Release();
    page->Release();
    // mutool's threads each take a band in turn: one band per thread, and
    // smaller bands that balance uneven pages better.
    d.bandHeights = {(d.height + mutoolThreads - 1) / mutoolThreads, 256, 128};
    d.threaded.resize(d.bandHeights.size());
  }

  for (int round = 0; round < rounds; ++round) {
    for (Doc& d : docs) {
      for (int r = 0; r < reps; ++r) {
        const auto start = std::chrono::steady_clock::now();
        ITovPage* page = d.doc->LoadPage(d.page);
        ITovBitmap* bitmap = page->Render(kZoom, 1);
        bitmap->Release();
        page->Release();
        d.ours.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      }
      d.single.push_back(MutoolPerPage("", d.path, d.page + 1, reps));
      for (size_t b = 0; b < d.bandHeights.size(); ++b)
        d.threaded[b].push_back(MutoolPerPage(
            "-T " + std::to_string(mutoolThreads) + " -B " + std::to_string(d.bandHeights[b]), d.path,
            d.page + 1, reps));
    }
  }

  std::printf("load + render at zoom %.1f, module with TOVPDF_RENDER_THREADS=%s; %d rounds of %d (medians, ms)\n",
              kZoom, env != nullptr ? env : "(unset)", rounds, reps);
  std::printf("%-30s %9s %9s %9s %9s %10s %12s\n", "page", "ours", "mutool", "mutool-T", "best -B", "ours/mutool",
              "ours/mutool-T");
  FILE* results = nullptr;
  if (const char* path = std::getenv("BENCH_RESULTS"); path != nullptr && *path != 0) results = std::fopen(path, "a");
  for (Doc& d : docs) {
    const double ours = Median(d.ours), single = Median(d.single);
    double best = 0;
    int bestBand = 0;
    for (size_t b = 0; b < d.threaded.size(); ++b) {
      const double m = Median(d.threaded[b]);
      if (m > 0 && (best == 0 || m < best)) {
        best = m;
        bestBand = d.bandHeights[b];
      }
    }
    std::printf("%-30s %9.2f %9.2f %9.2f %9d %10.3f %12.3f\n", d.name.c_str(), ours, single, best, bestBand,
                single > 0 ? ours / single : 0, best > 0 ? ours / best : 0);
    if (results != nullptr) {
      const std::string t = env != nullptr ? env : "default";
      std::fprintf(results, "RESULT band_single/%s/t%s %.3f %.3f ms\n", d.name.c_str(), t.c_str(), ours, single);
      if (threads != 1)
        std::fprintf(results, "RESULT band_threaded/%s/t%s %.3f %.3f ms\n", d.name.c_str(), t.c_str(), ours, best);
    }
    d.doc->Release();
  }
  if (results != nullptr) std::fclose(results);
  return 0;
}
