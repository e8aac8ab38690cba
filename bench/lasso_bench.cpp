// SPDX-License-Identifier: AGPL-3.0-or-later
// lasso_bench [REPS]: the lasso on a crowded page, as a host sees it
// (public headers and library only). A one-page file is written with 1,000
// pen strokes of 50 samples (drawn through the module and saved once) and
// opened again; then, each the median of REPS runs, in one run:
//
//   render   one Render of the page at zoom 1 (its strokes drawn)
//   select   TovSelectNotes with a freehand lasso of 400 points around
//            the whole page (every stroke tested, every one selected)
//   move     ITovNoteSelection::Move of all 1,000 by a few points (the
//            change undone afterwards, untimed, and the page selected
//            again)
//
//   lasso RENDER_MS SELECT_MS MOVE_MS
//
// The targets: select / render <= 0.5, move / render <= 2.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/pen_stroke.h"
#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_notes.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "lasso_bench: %s\n", what.c_str());
  std::exit(1);
}

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Stroke i of 50 samples, placed on a grid of 25 x 40 cells over the page.
void Stroke(ITovAnnotManager* m, int i) {
  std::vector<TovPoint> points;
  const float dx = 20.0f + static_cast<float>(i % 25) * 22.0f, dy = 20.0f + static_cast<float>(i / 25) * 18.5f;
  const std::vector<tovbench::PenPoint> pen = tovbench::MakePenStroke(50, 0);
  // About 15 points long, from the cell's corner.
  for (const tovbench::PenPoint& p : pen)
    points.push_back(TovPoint{(p.x - pen[0].x) * 0.5f + dx, (p.y - pen[0].y) * 0.5f + dy});
  const int32_t blue[3] = {0, 0, 255};
  if (m->AddInk(points.data(), static_cast<int32_t>(points.size()), blue, 2.0f) == nullptr) Fail("AddInk failed");
}

// A freehand loop of 400 points around the whole letter page, wobbling.
std::vector<TovPoint> Lasso() {
  std::vector<TovPoint> lasso;
  const double pi = std::acos(-1.0);
  for (int i = 0; i < 400; ++i) {
    const double t = 2 * pi * i / 400;
    const double wobble = 1 + 0.02 * std::sin(7 * t);
    lasso.push_back(TovPoint{static_cast<float>(306 + 480 * wobble * std::cos(t)),
                             static_cast<float>(396 + 600 * wobble * std::sin(t))});
  }
  return lasso;
}

}  // namespace

int main(int argc, char** argv) {
  const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  const int count = 1000;
  tovtest::TempDir dir;
  const std::string path = dir.File("crowded.pdf");
  tovtest::WriteFile(path, tovtest::MakeBlankPdf(1));
  {
    ITovDocument* doc = nullptr;
    if (TovGetModule()->OpenDocument(tovtest::U16(path).c_str(), &doc) != TOV_OK) Fail("cannot open");
    ITovPage* page = doc->LoadPage(0);
    for (int i = 0; i < count; ++i) Stroke(page->GetAnnotManager(), i);
    page->Release();
    if (doc->Save(nullptr) != 1) Fail("cannot save");
    doc->Release();
  }
  ITovDocument* doc = nullptr;
  if (TovGetModule()->OpenDocument(tovtest::U16(path).c_str(), &doc) != TOV_OK) Fail("cannot open again");
  ITovPage* page = doc->LoadPage(0);
  if (page == nullptr || page->GetAnnotManager()->GetAll(nullptr, 0) != count) Fail("the page lost strokes");
  const std::vector<TovPoint> lasso = Lasso();

  std::vector<double> render, select, move;
  // One untimed round first: the engine's caches and the appearances.
  for (int round = -1; round < reps; ++round) {
    Clock::time_point a = Clock::now();
    ITovBitmap* bitmap = page->Render(1.0f, 1);
    Clock::time_point b = Clock::now();
    if (bitmap == nullptr) Fail("Render failed");
    bitmap->Release();

    ITovNoteSelection* sel = nullptr;
    const Clock::time_point c = Clock::now();
    const int32_t selected = TovSelectNotes(page, lasso.data(), static_cast<int32_t>(lasso.size()), &sel);
    const Clock::time_point d = Clock::now();
    if (selected != count) Fail("the lasso selected " + std::to_string(selected));

    ITovNoteChange* change = nullptr;
    const Clock::time_point e = Clock::now();
    const int32_t moved = sel->Move(page, 3.0f, -2.0f, &change);
    const Clock::time_point f = Clock::now();
    if (moved != count || change == nullptr) Fail("Move moved " + std::to_string(moved));
    if (change->Undo(page) != TOV_DONE) Fail("Undo failed");
    change->Release();
    sel->Release();
    if (round < 0) continue;
    render.push_back(Ms(a, b));
    select.push_back(Ms(c, d));
    move.push_back(Ms(e, f));
  }
  const double r = Median(render), s = Median(select), m = Median(move);
  std::printf("1,000 strokes of 50 samples, medians of %d runs\n", reps);
  std::printf("Render at zoom 1:                 %8.2f ms\n", r);
  std::printf("selecting all with a lasso:       %8.2f ms   ratio %.3f (target <= 0.5)\n", s, s / r);
  std::printf("moving all 1,000:                 %8.2f ms   ratio %.3f (target <= 2)\n", m, m / r);
  std::printf("lasso %.3f %.3f %.3f\n", r, s, m);
  page->Release();
  doc->Release();
  return 0;
}
