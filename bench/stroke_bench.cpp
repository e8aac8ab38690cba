// SPDX-License-Identifier: AGPL-3.0-or-later
// The stroke benchmark: what turning pen samples into an ink annotation costs
// at 1k, 4k, 16k and 64k samples of a realistic stroke (bench/pen_stroke.h: a
// noisy winding curve with repeated samples).
//
//   prepare/N  PrepareStroke alone (duplicates out, thinning, smoothing) on a
//              stroke filled with the N samples (the filling is not timed)
//   varied/N   the same on N samples from a moving offset into a longer
//              stroke, a different stroke every iteration
//   addink/N   AddInk end to end through the page's annotation manager:
//              preparation, the engine annotation with its appearance stream,
//              the points read back, the annotation object
//   mupdf/N    the peer: the same N raw samples written as an ink
//              annotation by plain MuPDF calls on its own context
//              (pdf_create_annot, border, colour, pdf_add_annot_ink_list,
//              pdf_update_annot), no preparation
//
// Each iteration times only its own work (manual time, wall clock); the
// annotation it made is deleted afterwards, untimed, so the page does not
// fill up. At the end: microseconds per 1,000 samples at each size, the
// points that the preparation keeps, and the ratios to the peer, also as
// machine-readable lines "stroke KIND N US_PER_1K".
//
//   stroke_bench [benchmark flags]
#include <benchmark/benchmark.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "annot/cpdf_ink_annot.h"
#include "annot/stroke.h"
#include "bench/benchmark_runs.h"
#include "bench/pen_stroke.h"
#include "module/tovpdf_module.h"
#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"

namespace {

using Clock = std::chrono::steady_clock;

const int kSizes[] = {1000, 4000, 16000, 64000};
const float kWidth = 2.0f;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

std::map<int, int> gKept;  // points after preparation, by size

void Prepare(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<tovbench::PenPoint> samples = tovbench::MakePenStroke(n);
  int kept = 0;
  for (auto _ : state) {
    InkStroke stroke;
    if (!stroke.Reserve(n)) {
      state.SkipWithError("out of memory");
      break;
    }
    for (const tovbench::PenPoint& p : samples) stroke.Append(fz_make_point(p.x, p.y));
    const Clock::time_point start = Clock::now();
    PrepareStroke(&stroke, CpdfInkAnnot::kPenTolerance, kWidth);
    state.SetIterationTime(Seconds(start, Clock::now()));
    kept = stroke.Count();
    benchmark::DoNotOptimize(stroke.Points());
  }
  gKept[n] = kept;
  state.counters["kept"] = kept;
}

// The same preparation on a different stroke every iteration: the N
// samples from a moving offset into one long stroke, so that no branch
// predictor learns the stroke (a pen never draws the same one twice; the
// repeated stroke of Prepare lets it learn a short stroke's branches).
void PrepareVaried(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int windows = 64;
  const std::vector<tovbench::PenPoint> samples = tovbench::MakePenStroke(n + windows * 997);
  int window = 0;
  for (auto _ : state) {
    InkStroke stroke;
    if (!stroke.Reserve(n)) {
      state.SkipWithError("out of memory");
      break;
    }
    const size_t from = static_cast<size_t>(window) * 997;
    for (int i = 0; i < n; ++i) stroke.Append(fz_make_point(samples[from + i].x, samples[from + i].y));
    window = (window + 1) % windows;
    const Clock::time_point start = Clock::now();
    PrepareStroke(&stroke, CpdfInkAnnot::kPenTolerance, kWidth);
    state.SetIterationTime(Seconds(start, Clock::now()));
    benchmark::DoNotOptimize(stroke.Points());
  }
}

ITovPage* gPage = nullptr;

void AddInk(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<TovPoint> points;
  for (const tovbench::PenPoint& p : tovbench::MakePenStroke(n)) points.push_back(TovPoint{p.x, p.y});
  const int32_t blue[3] = {0, 0, 255};
  ITovAnnotManager* manager = gPage->GetAnnotManager();
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    ITovInkAnnot* ink = manager->AddInk(points.data(), n, blue, kWidth);
    state.SetIterationTime(Seconds(start, Clock::now()));
    if (ink == nullptr) {
      state.SkipWithError("AddInk failed");
      break;
    }
    manager->Remove(ink);
  }
}

struct Peer {
  fz_context* ctx = nullptr;
  pdf_document* doc = nullptr;
  pdf_page* page = nullptr;
} gPeer;

void MupdfInk(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<fz_point> points;
  for (const tovbench::PenPoint& p : tovbench::MakePenStroke(n)) points.push_back(fz_make_point(p.x, p.y));
  fz_context* ctx = gPeer.ctx;
  for (auto _ : state) {
    pdf_annot* volatile annot = nullptr;
    volatile bool ok = true;
    const Clock::time_point start = Clock::now();
    fz_try(ctx) {
      annot = pdf_create_annot(ctx, gPeer.page, PDF_ANNOT_INK);
      const float blue[3] = {0, 0, 1};
      pdf_set_annot_border(ctx, annot, kWidth);
      pdf_set_annot_color(ctx, annot, 3, blue);
      pdf_add_annot_ink_list(ctx, annot, n, points.data());
      pdf_update_annot(ctx, annot);
    }
    fz_catch(ctx) { ok = false; }
    state.SetIterationTime(Seconds(start, Clock::now()));
    if (!ok) {
      state.SkipWithError("MuPDF could not write the annotation");
      break;
    }
    fz_try(ctx) { pdf_delete_annot(ctx, gPeer.page, annot); }
    fz_always(ctx) { pdf_drop_annot(ctx, annot); }
    fz_catch(ctx) { ok = false; }
    if (!ok) {
      state.SkipWithError("MuPDF could not delete the annotation");
      break;
    }
  }
}

// Keeps the medians (or the single runs) in microseconds per iteration.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (!tovbench::IsReportedFigure(run)) continue;
      const double toUs = tovbench::SecondsPerUnit(run) * 1e6;
      us_[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime() * toUs;
    }
  }
  double Us(const std::string& kind, int n) const {
    auto it = us_.find(kind + "/" + std::to_string(n));
    return it == us_.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, double> us_;
};

void PrintSummary(const Collector& c) {
  std::printf("\nMicroseconds per 1,000 samples (median wall time); kept: points after preparation;\n"
              "varied: the preparation on a different stroke every time\n");
  std::printf("%8s %8s %12s %12s %12s %12s %10s %10s\n", "samples", "kept", "prepare", "varied", "AddInk",
              "MuPDF raw", "AddInk/", "prepare/");
  std::printf("%8s %8s %12s %12s %12s %12s %10s %10s\n", "", "", "", "", "", "", "MuPDF", "MuPDF");
  for (int n : kSizes) {
    const double k = n / 1000.0;
    const double prep = c.Us("prepare", n) / k, varied = c.Us("varied", n) / k, add = c.Us("addink", n) / k,
                 peer = c.Us("mupdf", n) / k;
    std::printf("%8d %8d %12.1f %12.1f %12.1f %12.1f %10.2f %10.2f\n", n, gKept[n], prep, varied, add, peer,
                peer > 0 ? add / peer : 0, peer > 0 ? prep / peer : 0);
  }
  for (int n : kSizes) {
    const double k = n / 1000.0;
    std::printf("stroke prepare %d %.3f\nstroke varied %d %.3f\nstroke addink %d %.3f\nstroke mupdf %d %.3f\n"
                "stroke kept %d %d\n",
                n, c.Us("prepare", n) / k, n, c.Us("varied", n) / k, n, c.Us("addink", n) / k, n,
                c.Us("mupdf", n) / k, n, gKept[n]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tovtest::TempDir dir;
  const std::string path = dir.File("blank.pdf");
  tovtest::WriteFile(path, tovtest::MakeBlankPdf(1));

  ITovDocument* doc = nullptr;
  if (CTovpdfModule::Instance()->OpenDocument(tovtest::U16(path).c_str(), &doc) != TOV_OK ||
      (gPage = doc->LoadPage(0)) == nullptr) {
    std::fprintf(stderr, "stroke_bench: the module cannot open %s\n", path.c_str());
    return 1;
  }
  gPeer.ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (gPeer.ctx == nullptr) return 1;
  fz_register_document_handlers(gPeer.ctx);
  fz_try(gPeer.ctx) {
    gPeer.doc = pdf_open_document(gPeer.ctx, path.c_str());
    gPeer.page = pdf_load_page(gPeer.ctx, gPeer.doc, 0);
  }
  fz_catch(gPeer.ctx) {
    std::fprintf(stderr, "stroke_bench: MuPDF cannot open %s\n", path.c_str());
    return 1;
  }

  for (int n : kSizes) {
    benchmark::RegisterBenchmark("prepare", Prepare)->Arg(n)->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("varied", PrepareVaried)->Arg(n)->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("addink", AddInk)->Arg(n)->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("mupdf", MupdfInk)->Arg(n)->UseManualTime()->Unit(benchmark::kMicrosecond);
  }
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  PrintSummary(collector);

  fz_drop_page(gPeer.ctx, reinterpret_cast<fz_page*>(gPeer.page));
  pdf_drop_document(gPeer.ctx, gPeer.doc);
  fz_drop_context(gPeer.ctx);
  gPage->Release();
  doc->Release();
  benchmark::Shutdown();
  return 0;
}
