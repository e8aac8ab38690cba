// SPDX-License-Identifier: AGPL-3.0-or-later
// save_peer REPS LABEL=FILE.pdf ...: the peer of save_bench, the same save
// done by plain MuPDF in process. For every document it opens FILE with
// MuPDF, draws the same 50-sample pen stroke on page 0 as an ink annotation
// (pdf_create_annot, border, colour, pdf_add_annot_ink_list of the raw
// samples, pdf_update_annot) and saves with pdf_save_document and
// do_incremental into a fresh byte copy of FILE:
//
//   bytes_ink LABEL N            bytes appended to the copy
//   save_ms LABEL MEDIAN MIN     wall time of pdf_save_document
//   save_sync_ms LABEL MEDIAN MIN  the same followed by an fsync of the copy,
//                                the durability the module's Save gives
//
// over REPS fresh copies, each with a freshly opened document.
#include <fcntl.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/pen_stroke.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "save_peer: %s\n", what.c_str());
  std::exit(1);
}

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Opens path, draws the stroke on page 0, saves incrementally into target
// (a byte copy of path). *saveMs gets the save's wall time. False on an
// engine error.
bool DrawAndSave(fz_context* ctx, const char* path, const char* target, const std::vector<fz_point>& points,
                 double* saveMs) {
  pdf_document* doc = nullptr;
  pdf_page* page = nullptr;
  volatile bool ok = true;
  *saveMs = 0;
  fz_var(doc);
  fz_var(page);
  fz_try(ctx) {
    doc = pdf_open_document(ctx, path);
    page = pdf_load_page(ctx, doc, 0);
    pdf_annot* annot = pdf_create_annot(ctx, page, PDF_ANNOT_INK);
    const float blue[3] = {0, 0, 1};
    pdf_set_annot_border(ctx, annot, 2.0f);
    pdf_set_annot_color(ctx, annot, 3, blue);
    pdf_add_annot_ink_list(ctx, annot, static_cast<int>(points.size()), const_cast<fz_point*>(points.data()));
    pdf_update_annot(ctx, annot);
    pdf_drop_annot(ctx, annot);
    pdf_write_options options = pdf_default_write_options;
    options.do_incremental = 1;
    options.do_compress = 1;
    const Clock::time_point start = Clock::now();
    pdf_save_document(ctx, doc, target, &options);
    *saveMs = Ms(start, Clock::now());
  }
  fz_always(ctx) {
    fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
    pdf_drop_document(ctx, doc);
  }
  fz_catch(ctx) { ok = false; }
  return ok;
}

double SyncMs(const std::string& path) {
  const Clock::time_point start = Clock::now();
  const int fd = open(path.c_str(), O_WRONLY);
  if (fd < 0 || fsync(fd) != 0) Fail("cannot flush " + path);
  close(fd);
  return Ms(start, Clock::now());
}

// A fresh byte copy of from, flushed before it is used (see save_bench).
void Copy(const std::string& from, const std::string& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  SyncMs(to);
}

void Print(const char* what, const std::string& label, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("%s %s %.4f %.4f\n", what, label.c_str(), ms[ms.size() / 2], ms.front());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: save_peer REPS LABEL=FILE.pdf ...\n");
    return 2;
  }
  const int reps = std::max(1, std::atoi(argv[1]));
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (ctx == nullptr) Fail("no engine");
  fz_register_document_handlers(ctx);
  std::vector<fz_point> points;
  for (const tovbench::PenPoint& p : tovbench::MakePenStroke(50)) points.push_back(fz_make_point(p.x, p.y));
  const fs::path dir = fs::temp_directory_path() / ("save_peer." + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string copy = (dir / "copy.pdf").string();

  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    if (eq == std::string::npos) Fail("not LABEL=FILE: " + arg);
    const std::string label = arg.substr(0, eq), path = arg.substr(eq + 1);
    double ms = 0;
    Copy(path, copy);
    if (!DrawAndSave(ctx, path.c_str(), copy.c_str(), points, &ms)) Fail("MuPDF could not save " + path);
    std::printf("bytes_ink %s %lld\n", label.c_str(),
                static_cast<long long>(fs::file_size(copy)) - static_cast<long long>(fs::file_size(path)));
    std::vector<double> save, saveSync;
    for (int r = 0; r < reps; ++r) {
      Copy(path, copy);
      if (!DrawAndSave(ctx, path.c_str(), copy.c_str(), points, &ms)) Fail("MuPDF could not save " + path);
      save.push_back(ms);
      saveSync.push_back(ms + SyncMs(copy));
    }
    Print("save_ms", label, save);
    Print("save_sync_ms", label, saveSync);
    std::fflush(stdout);
  }
  fs::remove_all(dir);
  fz_drop_context(ctx);
  return 0;
}
