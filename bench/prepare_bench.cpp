// SPDX-License-Identifier: AGPL-3.0-or-later
// Page turns to a page made ready in the background (tovpdf_prepare.h)
// against the same turns unprepared, through libtovpdf.so like a host.
//
//   prepare_bench [--turns N] [--dwell MS] [--first P] FILE.pdf
//   prepare_bench --read N [--prepare] [--dwell MS] FILE.pdf
//
// Turns: the reader reads forward from page P (default 50): each turn is
// LoadPage of the next page + Render at zoom 2 on white (timed), then the
// old page goes and the reader reads for MS milliseconds (default 30) before
// the next turn. Prepared turns tell the module the page shown after each
// turn (SetView); unprepared ones do not. Four readers in one process, each
// on a document of its own, in two pairs whose turns alternate so that the
// machine's load falls on both alike: prepared and unprepared; then both
// again while the background export writes page images of each one's
// document (restarted on a fresh folder whenever it ends, stopped between
// the pairs). Prints the median and 90th percentile of
// each and the ratios prepared / unprepared; with BENCH_RESULTS=FILE appends
// them to FILE as RESULT lines (bench/report.sh).
//
// --read: reads N pages forward from page 0 the same way (with preparation
// when --prepare is given) and prints nothing: for peak memory measured from
// outside (bench/prepare.sh).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_prepare.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kZoom = 2.0f;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = static_cast<size_t>(p * (v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// One reader of one document: the page it shows, and how it turns.
struct Reader {
  ITovDocument* doc = nullptr;
  bool prepared = false;
  ITovPage* shown = nullptr;
  std::vector<double> times;
  // The export's run, when one writes page images beside the reading.
  std::atomic<bool> exportEnded{true};
  int exportRuns = 0;
  std::string exportFolder;

  static void ExportCallback(int32_t page, void* user) {
    if (page < 0) static_cast<Reader*>(user)->exportEnded = true;
  }
  void KeepExporting() {
    if (exportFolder.empty() || !exportEnded.load()) return;
    exportEnded = false;
    const std::string prefix = exportFolder + "/run" + std::to_string(exportRuns++) + "-";
    const std::u16string wide = tovtest::U16(prefix);
    doc->StartPageImageExport(&Reader::ExportCallback, this, reinterpret_cast<const tovchar_t*>(wide.c_str()));
  }
  // Turns to page index: LoadPage + Render, timed; then the old page goes
  // and, prepared, the module hears of the new one.
  void Turn(int32_t index) {
    const auto start = Clock::now();
    ITovPage* page = doc->LoadPage(index);
    ITovBitmap* bitmap = page != nullptr ? page->Render(kZoom, 1) : nullptr;
    times.push_back(Ms(Clock::now() - start));
    if (bitmap != nullptr) bitmap->Release();
    if (shown != nullptr) shown->Release();
    shown = page;
    if (prepared) {
      const TovPageView view = {sizeof(TovPageView), index, kZoom, 0, 0, TOV_VIEW_BGRA, 1};
      TovGetPagePreparer()->SetView(doc, &view);
    }
  }
  void Close() {
    if (shown != nullptr) shown->Release();
    shown = nullptr;
    if (doc != nullptr) doc->Release();  // stops a run of the export
    doc = nullptr;
  }
};

ITovDocument* Open(const char* path) {
  ITovDocument* doc = nullptr;
  if (TovGetModule()->OpenDocument(tovtest::U16(path).c_str(), &doc) != TOV_OK) return nullptr;
  return doc;
}

int ReadForMemory(const char* path, int pages, bool prepare, int dwellMs) {
  Reader reader;
  reader.doc = Open(path);
  if (reader.doc == nullptr) return 1;
  reader.prepared = prepare;
  const int count = std::min(pages, reader.doc->GetPageCount());
  for (int i = 0; i < count; ++i) {
    reader.Turn(i);
    std::this_thread::sleep_for(std::chrono::milliseconds(dwellMs));
  }
  reader.Close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int turns = 200, dwellMs = 30, first = 50, read = 0;
  bool prepare = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--turns" && i + 1 < argc) {
      turns = std::atoi(argv[++i]);
    } else if (a == "--dwell" && i + 1 < argc) {
      dwellMs = std::atoi(argv[++i]);
    } else if (a == "--first" && i + 1 < argc) {
      first = std::atoi(argv[++i]);
    } else if (a == "--read" && i + 1 < argc) {
      read = std::atoi(argv[++i]);
    } else if (a == "--prepare") {
      prepare = true;
    } else {
      path = argv[i];
    }
  }
  if (path == nullptr) {
    std::fprintf(stderr, "usage: prepare_bench [--turns N] [--dwell MS] [--first P] FILE.pdf\n"
                         "       prepare_bench --read N [--prepare] [--dwell MS] FILE.pdf\n");
    return 2;
  }
  // The engine's warnings about the book (links without a target ...) are
  // not the benchmark's output.
  TovSetMessageCallback([](int32_t, const char*, void*) {}, nullptr);
  if (read > 0) return ReadForMemory(path, read, prepare, dwellMs);

  tovtest::TempDir dir;
  // prepared, unprepared; and the same with the export running.
  Reader readers[4];
  const char* names[4] = {"prepared", "unprepared", "prepared+export", "unprepared+export"};
  for (int r = 0; r < 4; ++r) {
    readers[r].doc = Open(path);
    if (readers[r].doc == nullptr) {
      std::fprintf(stderr, "cannot open %s\n", path);
      return 1;
    }
    readers[r].prepared = r % 2 == 0;
    if (r >= 2) readers[r].exportFolder = dir.path() + "/export" + std::to_string(r);
  }
  const int count = readers[0].doc->GetPageCount();
  if (count < 2) return 1;
  // The first page shown, untimed, as a reader opens the book.
  for (Reader& reader : readers) {
    reader.Turn(first % count);
    reader.times.clear();
  }
  // Two phases, each a pair side by side: without the export, then with it
  // (the export of the second pair would weigh on the first).
  for (int pair = 0; pair < 2; ++pair) {
    for (int t = 1; t <= turns; ++t) {
      const int32_t index = (first + t) % count;
      for (int r = pair * 2; r < pair * 2 + 2; ++r) {
        readers[r].KeepExporting();
        readers[r].Turn(index);
        std::this_thread::sleep_for(std::chrono::milliseconds(dwellMs));
      }
    }
    for (int r = pair * 2; r < pair * 2 + 2; ++r) readers[r].Close();  // stops the export
  }
  std::printf("%d turns forward at zoom %.0f, %d ms of reading between turns, from page %d of %d\n", turns,
              kZoom, dwellMs, first + 1, count);
  std::printf("%-20s %10s %10s\n", "turn", "median ms", "p90 ms");
  for (int r = 0; r < 4; ++r)
    std::printf("%-20s %10.3f %10.3f\n", names[r], Percentile(readers[r].times, 0.5),
                Percentile(readers[r].times, 0.9));
  const double ratioMedian = Percentile(readers[0].times, 0.5) / Percentile(readers[1].times, 0.5);
  const double ratioP90 = Percentile(readers[0].times, 0.9) / Percentile(readers[1].times, 0.9);
  const double exportMedian = Percentile(readers[2].times, 0.5) / Percentile(readers[3].times, 0.5);
  const double exportP90 = Percentile(readers[2].times, 0.9) / Percentile(readers[3].times, 0.9);
  std::printf("prepared / unprepared: median %.3f, p90 %.3f\n", ratioMedian, ratioP90);
  std::printf("with the export running: median %.3f, p90 %.3f (export runs: %d, %d)\n", exportMedian, exportP90,
              readers[2].exportRuns, readers[3].exportRuns);
  if (const char* results = std::getenv("BENCH_RESULTS"); results != nullptr && *results != 0) {
    if (FILE* out = std::fopen(results, "a")) {
      std::fprintf(out, "RESULT prepared_turn/median %.4f %.4f ms\n", Percentile(readers[0].times, 0.5),
                   Percentile(readers[1].times, 0.5));
      std::fprintf(out, "RESULT prepared_turn/p90 %.4f %.4f ms\n", Percentile(readers[0].times, 0.9),
                   Percentile(readers[1].times, 0.9));
      std::fprintf(out, "RESULT prepared_turn_export/median %.4f %.4f ms\n", Percentile(readers[2].times, 0.5),
                   Percentile(readers[3].times, 0.5));
      std::fprintf(out, "RESULT prepared_turn_export/p90 %.4f %.4f ms\n", Percentile(readers[2].times, 0.9),
                   Percentile(readers[3].times, 0.9));
      std::fclose(out);
    }
  }
  return 0;
}
