// SPDX-License-Identifier: AGPL-3.0-or-later
// The render benchmark: the module's page loading and rendering against plain
// MuPDF and against whole-process renderers, side by side in one run.
//
//   render_bench [benchmark flags] [FILE.pdf[:PAGE] ...]
//
// For every document (the built-in fixtures, then each FILE; PAGE is 0-based,
// default 0) and zoom 1 and 2:
//   module_first   LoadPage + the first Render + releases, through the host
//                  interface of libtovpdf.so (the document is opened once)
//   module_repeat  Render of a page loaded once: the display-list replay
//   mupdf_ref      the same page drawn by plain MuPDF calls: load the page,
//                  run it into a draw device on a white BGRA pixmap of the
//                  same size, drop everything (the reference)
//   mupdf_locked   the same on a context with lock callbacks (one mutex per
//                  lock number), as a threaded MuPDF host must have
//   proc_tovpdf, proc_mutool, proc_pdftoppm
//                  `tovpdf render`, `mutool draw` and `pdftoppm -png` as whole
//                  processes at the same resolution, writing a PNG
// With BENCH_THREADED=1 an idle thread is started first: the process then
// has more than one thread, as a host application has, and the C library's
// locks (those of the locked reference among them) and the module's take
// their atomic paths rather than the shortcuts of a one-thread process.
// And at the end a table of ratios (with BENCH_RESULTS=FILE, also appended
// to FILE as RESULT lines for bench/report.sh). In-process figures are the thread's CPU
// time; process figures are the children's CPU time (user + system), which
// the other work on a shared machine disturbs least; wall times are printed
// by the benchmark library beside them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <mupdf/fitz.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchmark_runs.h"
#include "bench/dense_pdf.h"
#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"
#include "tovpdf/tovpdf.h"

extern char** environ;

namespace {

struct Doc {
  std::string name;
  std::string path;
  int page = 0;  // 0-based
  ITovDocument* module = nullptr;
};

const float kZooms[] = {1.0f, 2.0f};

std::string ZoomName(float zoom) { return "z" + std::to_string(static_cast<int>(zoom)); }

// ---------------------------------------------------------------------------
// The module, through its host interface.
// ---------------------------------------------------------------------------

void ModuleFirst(benchmark::State& state, Doc* doc, float zoom) {
  for (auto _ : state) {
    ITovPage* page = doc->module->LoadPage(doc->page);
    ITovBitmap* bitmap = page != nullptr ? page->Render(zoom, 1) : nullptr;
    if (bitmap == nullptr) {
      if (page != nullptr) page->Release();
      state.SkipWithError("the module did not render the page");
      break;
    }
    benchmark::DoNotOptimize(bitmap->GetPixels());
    bitmap->Release();
    page->Release();
  }
}

void ModuleRepeat(benchmark::State& state, Doc* doc, float zoom) {
  ITovPage* page = doc->module->LoadPage(doc->page);
  if (page == nullptr) {
    state.SkipWithError("the module did not load the page");
    return;
  }
  for (auto _ : state) {
    ITovBitmap* bitmap = page->Render(zoom, 1);
    if (bitmap == nullptr) {
      state.SkipWithError("the module did not render the page");
      break;
    }
    benchmark::DoNotOptimize(bitmap->GetPixels());
    bitmap->Release();
  }
  page->Release();
}

// ---------------------------------------------------------------------------
// Plain MuPDF: the reference.
// ---------------------------------------------------------------------------

struct Reference {
  fz_context* ctx = nullptr;
  fz_document* doc = nullptr;
};

// The engine's usual set-up for threads: one plain mutex per lock number.
// The locked reference shows what any threaded MuPDF host pays for locking;
// the module pays that too (its engine lock serves the export worker).
std::mutex gEngineMutexes[FZ_LOCK_MAX];
void LockMutex(void*, int lock) { gEngineMutexes[lock].lock(); }
void UnlockMutex(void*, int lock) { gEngineMutexes[lock].unlock(); }

// Loads page index, draws it at zoom on white into a BGRA pixmap, drops it
// all. Returns false on an engine error.
bool DrawWithMupdf(fz_context* ctx, fz_document* doc, int index, float zoom) {
  fz_page* page = nullptr;
  fz_pixmap* pix = nullptr;
  fz_device* dev = nullptr;
  bool ok = true;
  fz_var(page);
  fz_var(pix);
  fz_var(dev);
  fz_try(ctx) {
    page = fz_load_page(ctx, doc, index);
    const fz_matrix ctm = fz_scale(zoom, zoom);
    const fz_irect area = fz_round_rect(fz_transform_rect(fz_bound_page(ctx, page), ctm));
    pix = fz_new_pixmap_with_bbox(ctx, fz_device_bgr(ctx), area, nullptr, 1);
    fz_clear_pixmap_with_value(ctx, pix, 255);
    dev = fz_new_draw_device(ctx, fz_identity, pix);
    fz_run_page(ctx, page, dev, ctm, nullptr);
    fz_close_device(ctx, dev);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_pixmap(ctx, pix);
    fz_drop_page(ctx, page);
  }
  fz_catch(ctx) { ok = false; }
  return ok;
}

fz_document* OpenWithMupdf(fz_context* ctx, const char* path) {
  fz_document* volatile doc = nullptr;
  fz_try(ctx) { doc = fz_open_document(ctx, path); }
  fz_catch(ctx) { doc = nullptr; }
  return doc;
}

void MupdfReference(benchmark::State& state, Reference* ref, Doc* doc, float zoom) {
  for (auto _ : state) {
    if (!DrawWithMupdf(ref->ctx, ref->doc, doc->page, zoom)) {
      state.SkipWithError("MuPDF did not render the page");
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// Whole processes.
// ---------------------------------------------------------------------------

bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string dirs = path;
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

// Runs argv with its output to /dev/null; returns the exit status (-1 when it
// could not start) and adds the child's CPU seconds to *cpu.
int RunProcess(const std::vector<std::string>& argv, double* cpu) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return -1;
  *cpu += usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
          usage.ru_stime.tv_usec / 1e6;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Process(benchmark::State& state, std::vector<std::string> argv) {
  double cpu = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int status = RunProcess(argv, &cpu);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (status != 0) {
      state.SkipWithError((argv[0] + " failed").c_str());
      break;
    }
    state.SetIterationTime(took.count());
  }
  state.counters["child_cpu_ms"] =
      benchmark::Counter(cpu * 1e3, benchmark::Counter::kAvgIterations);
}

// ---------------------------------------------------------------------------
// Collecting the figures for the table of ratios.
// ---------------------------------------------------------------------------

class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (!tovbench::IsReportedFigure(run)) continue;
      const double toMs = tovbench::SecondsPerUnit(run) * 1e3;
      Figure f;
      f.cpuMs = run.GetAdjustedCPUTime() * toMs;
      f.realMs = run.GetAdjustedRealTime() * toMs;
      auto child = run.counters.find("child_cpu_ms");
      if (child != run.counters.end()) f.cpuMs = child->second.value;
      figures_[run.run_name.function_name] = f;
    }
  }

  struct Figure {
    double cpuMs = 0, realMs = 0;
  };
  const Figure* Find(const std::string& name) const {
    auto it = figures_.find(name);
    return it == figures_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, Figure> figures_;
};

std::string Name(const char* kind, const Doc& doc, float zoom) {
  return std::string(kind) + "/" + doc.name + "/" + ZoomName(zoom);
}

// With BENCH_RESULTS naming a file, appends the figures of the table to it
// as lines "RESULT NAME OURS PEER UNIT" (bench/report.sh collects them):
// first render against plain MuPDF, and tovpdf render against mutool draw.
void AppendResults(const Collector& c, const std::vector<std::unique_ptr<Doc>>& docs) {
  const char* path = std::getenv("BENCH_RESULTS");
  if (path == nullptr || *path == 0) return;
  FILE* out = std::fopen(path, "a");
  if (out == nullptr) return;
  auto cpu = [&](const std::string& name) -> double {
    const Collector::Figure* f = c.Find(name);
    return f != nullptr ? f->cpuMs : 0;
  };
  for (const auto& d : docs)
    for (float zoom : kZooms) {
      const std::string where = d->name + "/" + ZoomName(zoom);
      std::fprintf(out, "RESULT render_first/%s %.4f %.4f ms\n", where.c_str(),
                   cpu(Name("module_first", *d, zoom)), cpu(Name("mupdf_ref", *d, zoom)));
      std::fprintf(out, "RESULT render_process/%s %.3f %.3f ms\n", where.c_str(),
                   cpu(Name("proc_tovpdf", *d, zoom)), cpu(Name("proc_mutool", *d, zoom)));
    }
  std::fclose(out);
}

void PrintRatios(const Collector& c, const std::vector<std::unique_ptr<Doc>>& docs) {
  auto cpu = [&](const std::string& name) -> double {
    const Collector::Figure* f = c.Find(name);
    return f != nullptr ? f->cpuMs : 0;
  };
  auto ratio = [](double a, double b) -> std::string {
    if (a <= 0 || b <= 0) return "    -";
    char buf[32];
    std::snprintf(buf, sizeof buf, a / b < 0.1 ? "%5.3f" : "%5.2f", a / b);
    return buf;
  };
  std::printf(
      "\nRatios of CPU times. ref: plain MuPDF in process (the reference); locked: the same with\n"
      "lock callbacks; first: LoadPage + first Render; repeat: Render of a loaded page;\n"
      "processes (right): tovpdf render, mutool draw, pdftoppm, each writing a PNG.\n");
  std::printf("%-26s %4s %8s %8s %8s %8s %9s %9s %9s %9s | %8s %8s %8s %8s %8s\n", "document",
              "zoom", "ref ms", "first ms", "rep ms", "first/", "first/", "rep/", "rep/", "first/",
              "tovpdf", "mutool", "pdftoppm", "tovpdf/", "tovpdf/");
  std::printf("%-26s %4s %8s %8s %8s %8s %9s %9s %9s %9s | %8s %8s %8s %8s %8s\n", "", "", "", "",
              "", "ref", "locked", "ref", "first", "pdftoppm", "ms", "ms", "ms", "mutool", "pdftoppm");
  for (const auto& d : docs) {
    for (float zoom : kZooms) {
      const double ref = cpu(Name("mupdf_ref", *d, zoom));
      const double locked = cpu(Name("mupdf_locked", *d, zoom));
      const double first = cpu(Name("module_first", *d, zoom));
      const double repeat = cpu(Name("module_repeat", *d, zoom));
      const double tov = cpu(Name("proc_tovpdf", *d, zoom));
      const double mu = cpu(Name("proc_mutool", *d, zoom));
      const double pp = cpu(Name("proc_pdftoppm", *d, zoom));
      std::printf("%-26s %4s %8.3f %8.3f %8.3f %8s %9s %9s %9s %9s | %8.2f %8.2f %8.2f %8s %8s\n",
                  d->name.c_str(), ZoomName(zoom).c_str(), ref, first, repeat,
                  ratio(first, ref).c_str(), ratio(first, locked).c_str(), ratio(repeat, ref).c_str(),
                  ratio(repeat, first).c_str(), ratio(first, pp).c_str(), tov, mu, pp,
                  ratio(tov, mu).c_str(), ratio(tov, pp).c_str());
    }
  }
}

// The built-in fixtures, written into dir.
void AddFixtures(const tovtest::TempDir& dir, std::vector<std::unique_ptr<Doc>>* docs) {
  auto add = [&](const std::string& name, const std::string& bytes) {
    auto doc = std::make_unique<Doc>();
    doc->name = name;
    doc->path = dir.File(name + ".pdf");
    tovtest::WriteFile(doc->path, bytes);
    docs->push_back(std::move(doc));
  };
  add("blank-letter", tovtest::MakeBlankPdf(1));
  // The demo's sample page: a few lines of text and two boxes.
  tovtest::DocSpec sample;
  tovtest::PageSpec page;
  page.content = tovtest::TextLine(72, 90, 792, 24, "Page 1");
  const char* lines[] = {"TovPdf draws what you write with the pen.",
                         "Select text between two points and copy it.",
                         "Mark it with a highlight, an underline or a strike-out.",
                         "Every note is appended to the file as an incremental update."};
  for (int i = 0; i < 4; ++i) page.content += tovtest::TextLine(72, 140 + 30.0 * i, 792, 14, lines[i]);
  page.content += tovtest::FilledRect(72, 300, 200, 100, 792, 1, 0, 0);
  page.content += tovtest::FilledRect(300, 300, 200, 100, 792, 0, 0.4, 1);
  sample.pages.push_back(page);
  add("sample", tovtest::MakePdf(sample));
  add("dense", tovbench::MakeDensePdf(8));
}

std::string Basename(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0) name.resize(name.size() - 4);
  return name;
}

}  // namespace

// A thread that only waits until the benchmark ends (BENCH_THREADED).
class IdleThread {
 public:
  IdleThread() : thread_([this] {
    std::unique_lock<std::mutex> lock(mutex_);
    ended_.wait(lock, [this] { return end_; });
  }) {}
  ~IdleThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      end_ = true;
    }
    ended_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool end_ = false;
  std::thread thread_;
};

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const char* threaded = std::getenv("BENCH_THREADED");
  std::unique_ptr<IdleThread> idle;
  if (threaded != nullptr && std::atoi(threaded) != 0) idle = std::make_unique<IdleThread>();
  tovtest::TempDir dir;
  std::vector<std::unique_ptr<Doc>> docs;
  AddFixtures(dir, &docs);
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto doc = std::make_unique<Doc>();
    const size_t colon = arg.rfind(':');
    if (colon != std::string::npos && colon + 1 < arg.size() &&
        arg.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
      doc->page = std::atoi(arg.c_str() + colon + 1);
      arg.resize(colon);
    }
    doc->path = arg;
    doc->name = Basename(arg) + ":" + std::to_string(doc->page);
    docs.push_back(std::move(doc));
  }

  ITovModule* module = TovGetModule();
  Reference ref;
  ref.ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
  if (module == nullptr || ref.ctx == nullptr) {
    std::fprintf(stderr, "render_bench: no engine\n");
    return 1;
  }
  fz_locks_context locks = {nullptr, LockMutex, UnlockMutex};
  fz_context* lockedCtx = fz_new_context(nullptr, &locks, FZ_STORE_UNLIMITED);
  if (lockedCtx == nullptr) {
    std::fprintf(stderr, "render_bench: no engine\n");
    return 1;
  }
  fz_register_document_handlers(ref.ctx);
  fz_register_document_handlers(lockedCtx);
  std::vector<Reference> refs(docs.size()), lockedRefs(docs.size());
  const std::string pngOut = dir.File("out.png");
  const bool haveMutool = OnPath("mutool");
  const bool havePdftoppm = OnPath("pdftoppm");

  for (size_t i = 0; i < docs.size(); ++i) {
    Doc* d = docs[i].get();
    const std::u16string wide = tovtest::U16(d->path);
    if (module->OpenDocument(wide.c_str(), &d->module) != TOV_OK) {
      std::fprintf(stderr, "render_bench: the module cannot open %s\n", d->path.c_str());
      return 1;
    }
    if (d->page < 0 || d->page >= d->module->GetPageCount()) {
      std::fprintf(stderr, "render_bench: %s has no page %d\n", d->path.c_str(), d->page);
      return 1;
    }
    refs[i].ctx = ref.ctx;
    refs[i].doc = OpenWithMupdf(ref.ctx, d->path.c_str());
    lockedRefs[i].ctx = lockedCtx;
    lockedRefs[i].doc = OpenWithMupdf(lockedCtx, d->path.c_str());
    if (refs[i].doc == nullptr || lockedRefs[i].doc == nullptr) {
      std::fprintf(stderr, "render_bench: MuPDF cannot open %s\n", d->path.c_str());
      return 1;
    }
    for (float zoom : kZooms) {
      const std::string dpi = std::to_string(static_cast<int>(72 * zoom));
      const std::string page1 = std::to_string(d->page + 1);
      benchmark::RegisterBenchmark(Name("mupdf_ref", *d, zoom).c_str(), MupdfReference, &refs[i], d, zoom)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(Name("mupdf_locked", *d, zoom).c_str(), MupdfReference, &lockedRefs[i], d,
                                   zoom)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(Name("module_first", *d, zoom).c_str(), ModuleFirst, d, zoom)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(Name("module_repeat", *d, zoom).c_str(), ModuleRepeat, d, zoom)
          ->Unit(benchmark::kMillisecond);
#ifdef TOVPDF_BENCH_CLI
      benchmark::RegisterBenchmark(Name("proc_tovpdf", *d, zoom).c_str(), Process,
                                   std::vector<std::string>{TOVPDF_BENCH_CLI, "render", d->path, "--page",
                                                            std::to_string(d->page + 1), "--zoom",
                                                            std::to_string(zoom), "-o", pngOut})
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
#endif
      if (haveMutool)
        benchmark::RegisterBenchmark(
            Name("proc_mutool", *d, zoom).c_str(), Process,
            std::vector<std::string>{"mutool", "draw", "-q", "-r", dpi, "-o", pngOut, d->path, page1})
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
      if (havePdftoppm)
        benchmark::RegisterBenchmark(Name("proc_pdftoppm", *d, zoom).c_str(), Process,
                                     std::vector<std::string>{"pdftoppm", "-r", dpi, "-f", page1, "-l",
                                                              page1, "-png", "-singlefile", d->path,
                                                              dir.File("ppm")})
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
  }

  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  PrintRatios(collector, docs);
  AppendResults(collector, docs);

  for (size_t i = 0; i < docs.size(); ++i) {
    fz_drop_document(ref.ctx, refs[i].doc);
    fz_drop_document(lockedCtx, lockedRefs[i].doc);
    docs[i]->module->Release();
  }
  fz_drop_context(lockedCtx);
  fz_drop_context(ref.ctx);
  benchmark::Shutdown();
  return 0;
}
