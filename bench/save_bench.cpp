// SPDX-License-Identifier: AGPL-3.0-or-later
// save_bench REPS LABEL=FILE.pdf ...: the module's incremental save, as a
// host sees it (public header and library only). For every document:
//
//   bytes_ink LABEL N        bytes that one Save appends after one pen stroke
//                            (AddInk of 50 samples on page 0)
//   bytes_ink_again LABEL N  the same for a second stroke on the same open
//                            document after that save (only what changed since)
//   bytes_highlight LABEL N  bytes appended after one highlight over the first
//                            line of page 0 (a fresh copy of the file)
//   save_ms LABEL MEDIAN MIN the wall time of that Save after one stroke, over
//                            REPS fresh copies (each opened, one stroke drawn,
//                            saved once); the module flushes the file to
//                            stable storage before Save returns, so this
//                            includes an fsync
//
// Every copy lives in a temporary folder next to the others; the original
// files are only read. bench/save.sh runs this beside bench/save_peer (plain
// MuPDF) and prints the ratios.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/pen_stroke.h"
#include "tests/support/files.h"
#include "tovpdf/tovpdf.h"

namespace {

namespace fs = std::filesystem;

struct Doc {
  std::string label, path;
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "save_bench: %s\n", what.c_str());
  std::exit(1);
}

ITovDocument* Open(const std::string& path) {
  ITovDocument* doc = nullptr;
  if (TovGetModule()->OpenDocument(tovtest::U16(path).c_str(), &doc) != TOV_OK) Fail("cannot open " + path);
  return doc;
}

ITovPage* Load(ITovDocument* doc, int index) {
  ITovPage* page = doc->LoadPage(index);
  if (page == nullptr) Fail("cannot load a page");
  return page;
}

void Stroke(ITovPage* page, float shift) {
  std::vector<TovPoint> points;
  for (const tovbench::PenPoint& p : tovbench::MakePenStroke(50, shift)) points.push_back(TovPoint{p.x, p.y});
  const int32_t blue[3] = {0, 0, 255};
  if (page->GetAnnotManager()->AddInk(points.data(), static_cast<int32_t>(points.size()), blue, 2.0f) == nullptr)
    Fail("AddInk failed");
}

// Highlights the page's first line: the whole page is selected, and then the
// first box of that selection from its left to its right edge.
void HighlightFirstLine(ITovPage* page) {
  ITovStructuredTextPage* text = page->CreateStructuredTextPage();
  if (text == nullptr) Fail("no structured text");
  StextRect bounds{};
  page->GetBounds(&bounds);
  TovPoint a{bounds.left, bounds.top}, b{bounds.right, bounds.bottom};
  ITovStextQuadList* all = nullptr;
  if (text->SelectText(&a, &b, &all, nullptr, 0) != 1) Fail("the page has no text to mark");
  StextRect first{};
  all->GetRect(0, &first);
  all->Release();
  const float middle = (first.top + first.bottom) / 2;
  a = TovPoint{first.left + 0.5f, middle};
  b = TovPoint{first.right - 0.5f, middle};
  ITovStextQuadList* line = nullptr;
  if (text->SelectText(&a, &b, &line, nullptr, 0) != 1) Fail("the first line cannot be selected");
  if (page->GetAnnotManager()->AddHighlight(line, nullptr, 0) == nullptr) Fail("AddHighlight failed");
  line->Release();
  text->Release();
}

void Save(ITovDocument* doc) {
  if (doc->Save(nullptr) != 1) Fail("Save failed");
}

// A byte copy, flushed to storage before it is used, so that a save's own
// flush has only the save's bytes to write (as for a file that has long been
// on the device).
void Copy(const std::string& from, const std::string& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  const int fd = open(to.c_str(), O_WRONLY);
  if (fd < 0 || fsync(fd) != 0) Fail("cannot flush " + to);
  close(fd);
}

int64_t Size(const std::string& path) { return static_cast<int64_t>(fs::file_size(path)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: save_bench REPS LABEL=FILE.pdf ...\n");
    return 2;
  }
  const int reps = std::max(1, std::atoi(argv[1]));
  std::vector<Doc> docs;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    if (eq == std::string::npos) Fail("not LABEL=FILE: " + arg);
    docs.push_back(Doc{arg.substr(0, eq), arg.substr(eq + 1)});
  }
  tovtest::TempDir dir;
  const std::string copy = dir.File("copy.pdf");

  for (const Doc& d : docs) {
    // Bytes of one stroke, then of a second stroke after the first save.
    Copy(d.path, copy);
    {
      ITovDocument* doc = Open(copy);
      ITovPage* page = Load(doc, 0);
      int64_t before = Size(copy);
      Stroke(page, 0);
      Save(doc);
      std::printf("bytes_ink %s %lld\n", d.label.c_str(), static_cast<long long>(Size(copy) - before));
      before = Size(copy);
      Stroke(page, 20);
      Save(doc);
      std::printf("bytes_ink_again %s %lld\n", d.label.c_str(), static_cast<long long>(Size(copy) - before));
      page->Release();
      doc->Release();
    }
    // Bytes of one highlight.
    Copy(d.path, copy);
    {
      ITovDocument* doc = Open(copy);
      ITovPage* page = Load(doc, 0);
      const int64_t before = Size(copy);
      HighlightFirstLine(page);
      Save(doc);
      std::printf("bytes_highlight %s %lld\n", d.label.c_str(), static_cast<long long>(Size(copy) - before));
      page->Release();
      doc->Release();
    }
    // The time of one save after one stroke, on fresh copies.
    std::vector<double> ms;
    for (int r = 0; r < reps; ++r) {
      Copy(d.path, copy);
      ITovDocument* doc = Open(copy);
      ITovPage* page = Load(doc, 0);
      Stroke(page, 0);
      const auto start = std::chrono::steady_clock::now();
      Save(doc);
      const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
      ms.push_back(took.count());
      page->Release();
      doc->Release();
    }
    std::sort(ms.begin(), ms.end());
    std::printf("save_ms %s %.4f %.4f\n", d.label.c_str(), ms[ms.size() / 2], ms.front());
    std::fflush(stdout);
  }
  return 0;
}
