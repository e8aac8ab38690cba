// tovpdf thumbs FILE PREFIX: writes a 480-pixel PNG of every page in the
// background and shows the progress.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "tovpdf/commands.h"
#include "tovpdf/host.h"

namespace cli {

namespace {

struct ThumbsOptions {
  std::string file;
  std::string prefix;
};

struct Progress {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  int pages = 0;
  int total = 0;
  bool terminal = false;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  ITovDocument* doc = nullptr;

  double Rate() const {
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return s > 0 ? pages / s : 0.0;
  }
};

// Called on the export's worker thread.
void TOVPDF_CALL OnPage(int32_t page, void* user) {
  auto* p = static_cast<Progress*>(user);
  std::lock_guard<std::mutex> guard(p->mutex);
  if (page < 0) {
    p->done = true;
    p->ended.notify_all();
    return;
  }
  ++p->pages;
  if (p->terminal) {
    std::printf("\r%d/%d pages, %.1f pages/s", p->pages, p->total, p->Rate());
    std::fflush(stdout);
  } else {
    tovchar_t path[256];
    uint8_t annotated = 0;
    const bool known = p->doc->GetPageImagePath(page, path, &annotated) == 1;
    std::printf("page %d: %s%s\n", page, known ? ToU8(path).c_str() : "?", annotated ? " (annotated)" : "");
  }
}

void RunThumbs(const ThumbsOptions& o) {
  Ref<ITovDocument> doc = OpenOrExit(o.file);
  auto progress = std::make_unique<Progress>();
  progress->total = doc->GetPageCount();
  progress->terminal = isatty(STDOUT_FILENO) != 0;
  progress->doc = doc.get();
  const std::u16string prefix = ToU16(o.prefix);
  if (prefix.size() >= 260) Fail("the prefix must be shorter than 260 UTF-16 units");
  if (doc->StartPageImageExport(OnPage, progress.get(),
                                reinterpret_cast<const tovchar_t*>(prefix.c_str())) != 1)
    Fail("the export could not be started");
  {
    std::unique_lock<std::mutex> guard(progress->mutex);
    progress->ended.wait(guard, [&] { return progress->done; });
  }
  const int annotated = doc->GetAnnotatedPageImageCount();
  if (progress->terminal) std::printf("\n");
  std::printf("%d of %d pages have an image (%d annotated), %.1f pages/s\n", progress->pages,
              progress->total, annotated, progress->Rate());
}

}  // namespace

void AddThumbsCommand(CLI::App& app) {
  auto o = std::make_shared<ThumbsOptions>();
  CLI::App* cmd = app.add_subcommand(
      "thumbs",
      "Write a PNG of every page (480 pixels on the longer side) named PREFIX000000.png, ...\n"
      "(an A before .png marks pages with annotations); pages whose image exists are kept");
  cmd->add_option("FILE", o->file, "PDF file")->required();
  cmd->add_option("PREFIX", o->prefix, "start of every image file name, folder included (e.g. out/page-)")
      ->required();
  cmd->callback([o] { RunThumbs(*o); });
}

}  // namespace cli
