// SPDX-License-Identifier: AGPL-3.0-or-later
// crowded_bench REPS COUNT ...: what one more pen stroke costs on a page that
// already holds COUNT strokes, as a host sees it (public header and library
// only). For every COUNT a one-page file is written with COUNT strokes of 50
// samples (drawn through the module and saved once), opened again, and then
// REPS times one more stroke is drawn (AddInk) and the document saved:
//
//   crowded COUNT ADDINK_MEDIAN_MS SAVE_MEDIAN_MS ADDINK_UNSAVED_MEDIAN_MS
//
// and then REPS more strokes without a save between them (the last figure):
// the first change after a save also copies the page object, whose
// /Annots array names every stroke, into the new update.
//
// A page with many strokes should take the next one at the cost of the
// first: nothing of the stroke's writing or of its save needs to look at
// the other annotations of the page.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/pen_stroke.h"
#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"
#include "tovpdf/tovpdf.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "crowded_bench: %s\n", what.c_str());
  std::exit(1);
}

ITovDocument* Open(const std::string& path) {
  ITovDocument* doc = nullptr;
  if (TovGetModule()->OpenDocument(tovtest::U16(path).c_str(), &doc) != TOV_OK) Fail("cannot open " + path);
  return doc;
}

ITovPage* Load(ITovDocument* doc) {
  ITovPage* page = doc->LoadPage(0);
  if (page == nullptr) Fail("cannot load the page");
  return page;
}

// A 50-sample stroke, moved across the page by i so that the strokes differ.
// The timed strokes take the same places on every page (i counted from the
// first timed one): their coordinates, and so the digits of their
// appearance, are the same however many strokes the page holds.
void Stroke(ITovPage* page, int i) {
  std::vector<TovPoint> points;
  const float dx = static_cast<float>(i % 40) * 12.0f, dy = static_cast<float>(i / 40 % 50) * 12.0f;
  for (const tovbench::PenPoint& p : tovbench::MakePenStroke(50, 0)) points.push_back(TovPoint{p.x * 0.2f + dx, p.y * 0.2f + dy});
  const int32_t blue[3] = {0, 0, 255};
  // Borrowed: the page's list holds the stroke.
  ITovInkAnnot* ink = page->GetAnnotManager()->AddInk(points.data(), static_cast<int32_t>(points.size()), blue, 2.0f);
  if (ink == nullptr) Fail("AddInk failed");
}

double Ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: crowded_bench REPS COUNT ...\n");
    return 2;
  }
  const int reps = std::max(1, std::atoi(argv[1]));
  tovtest::TempDir dir;
  for (int a = 2; a < argc; ++a) {
    const int count = std::max(0, std::atoi(argv[a]));
    const std::string path = dir.File("crowded-" + std::to_string(count) + ".pdf");
    tovtest::WriteFile(path, tovtest::MakeBlankPdf(1));
    {
      ITovDocument* doc = Open(path);
      ITovPage* page = Load(doc);
      for (int i = 0; i < count; ++i) Stroke(page, i);
      if (doc->Save(nullptr) != 1) Fail("Save failed");
      page->Release();
      doc->Release();
    }
    ITovDocument* doc = Open(path);
    ITovPage* page = Load(doc);
    std::vector<double> add, save;
    for (int r = 0; r < reps; ++r) {
      auto start = std::chrono::steady_clock::now();
      Stroke(page, r);
      add.push_back(Ms(start));
      start = std::chrono::steady_clock::now();
      if (doc->Save(nullptr) != 1) Fail("Save failed");
      save.push_back(Ms(start));
    }
    std::vector<double> unsaved;
    for (int r = 0; r < reps; ++r) {
      const auto start = std::chrono::steady_clock::now();
      Stroke(page, reps + r);
      unsaved.push_back(Ms(start));
    }
    page->Release();
    doc->Release();
    std::printf("crowded %d %.4f %.4f %.4f\n", count, Median(add), Median(save), Median(unsaved));
    std::fflush(stdout);
  }
  return 0;
}
