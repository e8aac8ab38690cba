// SPDX-License-Identifier: AGPL-3.0-or-later
// Page turns against the background export, through libtovpdf.so like a
// host: the latency of a page turn (LoadPage + Render at zoom 2 + the
// releases) while the export writes page images of the same document,
// against the same turns with nothing else running; and the export's pages
// per second while the host turns pages, against its rate alone.
//
//   turn_bench [--turns N] [--rounds R] FILE.pdf
//
// Every round: N turns idle (consecutive pages from page 100); a whole
// export alone (a fresh folder, so that every page is rendered); N turns
// while an export runs (started on a fresh folder just before, on the same
// open document). The export's rate while turning counts the pages it
// finished between the first and the last turn. Median and 90th percentile
// of the turns, per round and over all rounds, and the spread of the ratios
// between rounds. The file should have enough pages that the export outlasts
// the turns (bench/turns.sh takes gnuplot's manual three times over). With BENCH_RESULTS=FILE
// the figures are appended to FILE as RESULT lines (bench/report.sh).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tovpdf/tovpdf.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kZoom = 2.0f;
constexpr int kFirstTurnPage = 100;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = static_cast<size_t>(p * (v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// What the export's callback sees.
struct Progress {
  std::atomic<int> pages{0};
  std::mutex mutex;
  std::condition_variable ended;
  std::atomic<bool> done{false};

  static void Callback(int32_t page, void* user) {
    auto* p = static_cast<Progress*>(user);
    if (page >= 0) {
      ++p->pages;
      return;
    }
    std::lock_guard<std::mutex> guard(p->mutex);
    p->done = true;
    p->ended.notify_all();
  }
  void WaitForEnd() {
    std::unique_lock<std::mutex> lock(mutex);
    ended.wait(lock, [this] { return done.load(); });
  }
};

std::vector<double> Turns(ITovDocument* doc, int turns) {
  std::vector<double> times;
  const int count = doc->GetPageCount();
  for (int i = 0; i < turns; ++i) {
    const auto start = Clock::now();
    ITovPage* page = doc->LoadPage((kFirstTurnPage + i) % count);
    ITovBitmap* bitmap = page != nullptr ? page->Render(kZoom, 1) : nullptr;
    if (bitmap != nullptr) bitmap->Release();
    if (page != nullptr) page->Release();
    times.push_back(Ms(Clock::now() - start));
  }
  return times;
}

ITovDocument* Open(const std::string& path) {
  ITovDocument* doc = nullptr;
  const std::u16string wide = tovtest::U16(path);
  if (TovGetModule()->OpenDocument(wide.c_str(), &doc) != TOV_OK) return nullptr;
  return doc;
}

}  // namespace

int main(int argc, char** argv) {
  int turns = 200, rounds = 3;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--turns" && i + 1 < argc)
      turns = std::atoi(argv[++i]);
    else if (a == "--rounds" && i + 1 < argc)
      rounds = std::atoi(argv[++i]);
    else
      path = a;
  }
  if (path.empty()) {
    std::fprintf(stderr, "usage: turn_bench [--turns N] [--rounds R] FILE.pdf\n");
    return 2;
  }
  tovtest::TempDir dir;
  std::vector<double> idleAll, busyAll, medianRatios, p90Ratios, rateRatios;
  double aloneRateSum = 0, busyRateSum = 0;
  bool outlasted = true;
  std::printf("%-6s %10s %10s %10s %10s %8s %8s | %12s %12s %8s\n", "round", "idle med", "busy med", "idle p90",
              "busy p90", "med/idle", "p90/idle", "export alone", "while turns", "ratio");
  for (int round = 0; round < rounds; ++round) {
    ITovDocument* doc = Open(path);
    if (doc == nullptr) {
      std::fprintf(stderr, "turn_bench: cannot open %s\n", path.c_str());
      return 1;
    }
    const std::vector<double> idle = Turns(doc, turns);

    // The export alone, over every page.
    const std::u16string alonePrefix = tovtest::U16(dir.File("alone" + std::to_string(round) + "-"));
    Progress alone;
    const auto aloneStart = Clock::now();
    doc->StartPageImageExport(&Progress::Callback, &alone, alonePrefix.c_str());
    alone.WaitForEnd();
    const double aloneRate = alone.pages.load() / (Ms(Clock::now() - aloneStart) / 1000.0);

    // Turns while an export runs.
    const std::u16string busyPrefix = tovtest::U16(dir.File("busy" + std::to_string(round) + "-"));
    Progress busy;
    doc->StartPageImageExport(&Progress::Callback, &busy, busyPrefix.c_str());
    while (busy.pages.load() < 2 && !busy.done.load()) {
    }
    const int pagesBefore = busy.pages.load();
    const auto busyStart = Clock::now();
    const std::vector<double> during = Turns(doc, turns);
    const double busySeconds = Ms(Clock::now() - busyStart) / 1000.0;
    const int pagesDuring = busy.pages.load() - pagesBefore;
    if (busy.done.load()) outlasted = false;
    const double busyRate = pagesDuring / busySeconds;
    doc->Release();  // stops the export

    const double im = Percentile(idle, 0.5), bm = Percentile(during, 0.5);
    const double i9 = Percentile(idle, 0.9), b9 = Percentile(during, 0.9);
    std::printf("%-6d %10.2f %10.2f %10.2f %10.2f %8.3f %8.3f | %12.1f %12.1f %8.3f\n", round, im, bm, i9, b9,
                bm / im, b9 / i9, aloneRate, busyRate, busyRate / aloneRate);
    idleAll.insert(idleAll.end(), idle.begin(), idle.end());
    busyAll.insert(busyAll.end(), during.begin(), during.end());
    medianRatios.push_back(bm / im);
    p90Ratios.push_back(b9 / i9);
    rateRatios.push_back(busyRate / aloneRate);
    aloneRateSum += aloneRate;
    busyRateSum += busyRate;
  }
  const double im = Percentile(idleAll, 0.5), bm = Percentile(busyAll, 0.5);
  const double i9 = Percentile(idleAll, 0.9), b9 = Percentile(busyAll, 0.9);
  auto spread = [](const std::vector<double>& v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f..%.3f", *std::min_element(v.begin(), v.end()),
                  *std::max_element(v.begin(), v.end()));
    return std::string(buf);
  };
  std::printf("%-6s %10.2f %10.2f %10.2f %10.2f %8.3f %8.3f | %12.1f %12.1f %8.3f\n", "all", im, bm, i9, b9, bm / im,
              b9 / i9, aloneRateSum / rounds, busyRateSum / rounds, busyRateSum / aloneRateSum);
  std::printf("spread of the ratios between rounds: median %s, p90 %s, export rate %s\n", spread(medianRatios).c_str(),
              spread(p90Ratios).c_str(), spread(rateRatios).c_str());
  if (!outlasted) std::printf("note: an export ended before its turns did (use a longer document)\n");
  if (const char* out = std::getenv("BENCH_RESULTS"); out != nullptr && *out != 0) {
    if (FILE* f = std::fopen(out, "a")) {
      std::fprintf(f, "RESULT turn_median %.3f %.3f ms\n", bm, im);
      std::fprintf(f, "RESULT turn_p90 %.3f %.3f ms\n", b9, i9);
      std::fprintf(f, "RESULT export_rate_turning %.2f %.2f pages/s\n", busyRateSum / rounds, aloneRateSum / rounds);
      std::fclose(f);
    }
  }
  return 0;
}
