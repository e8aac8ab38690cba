// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf thumbs FILE PREFIX: writes a 480-pixel PNG of every page in the
// background and shows the progress.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "tovpdf/commands.h"
#include "tovpdf/host.h"
#include "tovpdf/options.h"
#include "tovpdf/output_file.h"

namespace cli {

namespace {

// Checks the prefix and its folder, starts the module's page image export and waits until the
// worker reports the end. The worker calls OnPage for each finished page, which counts it and
// prints progress in a Progress shared with the waiting thread. RunThumbs then compares that count
// with the document's page count to decide between a summary and a failure.
struct ThumbsOptions {
  std::string file;
  std::string prefix;
};

// The mutex guards pages and done while the export runs. The fields total, terminal and doc are
// set before it starts and stay unchanged, and start is taken when the object is built, after the
// document has been opened.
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
    // Gives 0 when the clock has not advanced yet, instead of dividing by zero: 30 pages in 2
    // seconds give 15.0.
    return s > 0 ? pages / s : 0.0;
  }
};

// Called on the export's worker thread.
void TOVPDF_CALL OnPage(int32_t page, void* user) {
  auto* p = static_cast<Progress*>(user);
  std::lock_guard<std::mutex> guard(p->mutex);
  // A negative page number marks the end of the export and is not counted as a page.
  if (page < 0) {
    p->done = true;
    p->ended.notify_all();
    return;
  }
  ++p->pages;
  if (p->terminal) {
    // The carriage return rewrites the same line each time, and without a line feed the text needs
    // the explicit flush to appear.
    std::printf("\r%d/%d pages, %.1f pages/s", p->pages, p->total, p->Rate());
    std::fflush(stdout);
  } else {
    // Holds 256 units, the size that the length check in RunThumbs keeps every path within.
    tovchar_t path[256];
    uint8_t annotated = 0;
    const bool known = p->doc->GetPageImagePath(page, path, &annotated) == 1;
    std::printf("page %d: %s%s\n", page + 1, known ? ToU8(path).c_str() : "?", annotated ? " (annotated)" : "");
  }
}

// The export writes its images itself and reports nothing about a folder it
// cannot write into: the host checks the folder first.
void CheckPrefixFolder(const std::string& prefix) {
  const size_t slash = prefix.rfind('/');
  // "out/book-" gives "out" and "book-" gives the current folder. "/book-" needs its own case,
  // because the part before its slash is empty.
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : prefix.substr(0, slash);
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    Fail("cannot write the page images: the folder " + folder + " does not exist");
  // Creating a file in a folder takes both write and search permission.
  if (access(folder.c_str(), W_OK | X_OK) != 0)
    Fail("cannot write the page images: the folder " + folder + " may not be written (" +
         std::strerror(errno) + ")");
}

void RunThumbs(const ThumbsOptions& o) {
  if (o.prefix.empty()) UsageError("PREFIX is empty");
  const std::u16string prefix = ToU16(o.prefix);
  // The longest ending, such as 000002A.png, has 11 units, and the terminating zero makes 12. A
  // prefix of 243 units is the longest accepted: 243 + 12 = 255.
  if (prefix.size() + 12 >= 256)
    UsageError("PREFIX is too long: a page image's path must stay under 256 UTF-16 units");
  CheckPrefixFolder(o.prefix);
  Ref<ITovDocument> doc = OpenOrExit(o.file);
  auto progress = std::make_unique<Progress>();
  progress->total = doc->GetPageCount();
  progress->terminal = isatty(STDOUT_FILENO) != 0;
  progress->doc = doc.get();
  // The worker uses progress from here on, so its fields are filled in above and it must outlive
  // the wait below.
  if (doc->StartPageImageExport(OnPage, progress.get(),
                                reinterpret_cast<const tovchar_t*>(prefix.c_str())) != 1)
    Fail("the page images could not be started");
  {
    std::unique_lock<std::mutex> guard(progress->mutex);
    progress->ended.wait(guard, [&] { return progress->done; });
  }
  // Asked for after the wait, when the export has ended and the number is final.
  const int annotated = doc->GetAnnotatedPageImageCount();
  // Ends the progress line, which has no line feed of its own, before the summary or the error
  // follows.
  if (progress->terminal) std::printf("\n");
  if (progress->pages < progress->total)
    Fail("only " + std::to_string(progress->pages) + " of " + std::to_string(progress->total) +
         " pages have an image under " + o.prefix + " (the others could not be drawn or written)");
  std::printf("%d of %d pages have an image (%d annotated), %.1f pages/s\n", progress->pages,
              progress->total, annotated, progress->Rate());
}

}  // namespace

void AddThumbsCommand(CLI::App& app) {
  auto o = std::make_shared<ThumbsOptions>();
  CLI::App* cmd = AddCommand(
      app, {"thumbs", "Write a small PNG picture of every page, 480 pixels on its longer side.",
            "The pictures are named PREFIX000000.png, PREFIX000001.png, ... after the page's number\n"
            "from 0, with an A before .png for a page with annotations (PREFIX000002A.png). They are\n"
            "drawn in the background with every annotation, as a reader's page overview shows them;\n"
            "a page whose picture exists already is kept. A line per page says what was written\n"
            "(on a terminal, one progress line).",
            "tovpdf thumbs book.pdf out/book-"});
  AddPdfArgument(cmd, &o->file);
  cmd->add_option("PREFIX", o->prefix, "the start of every picture's name, folder included (out/book-)")
      ->required()
      ->type_name("");
  cmd->callback([o] { RunThumbs(*o); });
}

}  // namespace cli
