// SPDX-License-Identifier: AGPL-3.0-or-later
// The notebook benchmark, through libtovpdf.so like a host: erasing part of
// a 2,000-sample pen stroke (the eraser crossing it three times) against
// drawing that stroke with AddInk, on the same page. The stroke to erase is
// written from its record (its points as they are, all 2,000 of them); each
// erase is undone afterwards, untimed, and each AddInk removed, so every
// repetition meets the same page. Prints the medians and their ratio, and
// "notebook erase US addink US" for bench/report.sh.
//
//   notebook_bench [REPS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/pen_stroke.h"
#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/records.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_notes.h"

namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::micro>(b - a).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
  tovtest::TempDir dir;
  tovtest::DocSpec spec;
  spec.pages.resize(1);
  const std::string path = dir.File("blank.pdf");
  tovtest::WriteFile(path, tovtest::MakePdf(spec));
  ITovDocument* doc = nullptr;
  if (TovGetModule()->OpenDocument(tovtest::U16(path).c_str(), &doc) != 0) return 1;
  ITovPage* page = doc->LoadPage(0);
  ITovAnnotManager* m = page->GetAnnotManager();

  std::vector<TovPoint> samples;
  for (const tovbench::PenPoint& p : tovbench::MakePenStroke(2000)) samples.push_back({p.x, p.y});
  const std::vector<uint32_t> record = tovtest::InkRecord({samples}, 0xFF, 3, 2);
  if (m->CreateFromRecord(record.data(), static_cast<int32_t>(record.size() * 4)) == nullptr) return 1;
  // Three vertical passes across the page.
  const TovPoint eraser[] = {{150, 0}, {150, 792}, {300, 792}, {300, 0}, {450, 0}, {450, 792}};

  std::vector<double> erase, add;
  for (int i = 0; i < reps; ++i) {
    ITovNoteChange* change = nullptr;
    const Clock::time_point a = Clock::now();
    const int32_t changed = TovGetNotebook()->EraseStrokes(page, eraser, 6, 6.0f, &change);
    const Clock::time_point b = Clock::now();
    if (changed != 1 || change == nullptr || change->Undo(page) != TOV_DONE) return 1;
    change->Release();
    erase.push_back(Micros(a, b));

    const Clock::time_point c = Clock::now();
    ITovInkAnnot* ink = m->AddInk(samples.data(), static_cast<int32_t>(samples.size()), nullptr, 2.0f);
    const Clock::time_point d = Clock::now();
    if (ink == nullptr) return 1;
    m->Remove(ink);
    add.push_back(Micros(c, d));
  }
  const double e = Median(erase), k = Median(add);
  std::printf("partial erase of a 2,000-sample stroke: %.0f us\n", e);
  std::printf("AddInk of that stroke:                  %.0f us\n", k);
  std::printf("ratio erase / AddInk:                   %.2f\n", e / k);
  std::printf("notebook erase %.1f addink %.1f\n", e, k);
  page->Release();
  doc->Release();
  return 0;
}
