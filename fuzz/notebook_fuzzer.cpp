// SPDX-License-Identifier: AGPL-3.0-or-later
// The notebook's eraser and highlighter on arbitrary polylines (NaN,
// infinities, huge values, self-crossing, none at all), and the geometry of
// the cut on its own.
//
// Input: byte 0 picks the eraser's radius (low 4 bits index kRadii), byte 1
// holds flags, byte 2 says how many of the points that follow are the
// stroke (the rest are the eraser); the rest are points as raw 32-bit
// floats (x, y).
// Flags: bit 0 draws the stroke as a highlighter (else as ink, through the
// core manager); bit 1 erases on the page (else only the geometry runs);
// bit 2 undoes and redoes the erase.
//
// What must hold:
//  * CutStroke: an untouched stroke has no runs; every run has two points
//    or more, and with a finite stroke and a usable eraser every point is
//    finite;
//  * EraseStrokes answers the number of annotations changed (with a change
//    whose counts agree), TOV_E_INVALIDARG exactly for an eraser the rule
//    refuses, or TOV_FAILED; nothing changes on the page for those two;
//  * a highlighter's change carries a record of its own kind, well formed;
//  * undo gives back the page's records and ids exactly, redo those of
//    after;
// and every annotation made is removed again, so the page ends each input
// as it began.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "notebook/cpdf_notebook.h"
#include "notebook/stroke_cut.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_notes.h"

namespace {

constexpr int kRenewEvery = 300;
const float kRadii[16] = {0.0f, -1.0f, 0.5f, 1.0f, 3.0f, 10.0f, 50.0f, 1e6f,
                          3.0e38f, NAN, INFINITY, 1e-30f, 2.0f, 6.0f, 20.0f, 0.01f};

tovfuzz::AnnotPage& Page() {
  static tovfuzz::AnnotPage page(kRenewEvery);
  return page;
}


void CheckGeometry(const std::vector<fz_point>& stroke, const tov::notebook::Eraser& eraser) {
  const tov::notebook::CutResult cut = CutStroke(stroke.data(), static_cast<int32_t>(stroke.size()), eraser);
  if (!cut.touched && !cut.runs.empty()) __builtin_trap();
  bool finite = tov::notebook::IsUsableEraser(eraser);
  for (const fz_point& p : stroke) finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
  for (const auto& run : cut.runs) {
    if (run.size() < 2) __builtin_trap();
    if (finite)
      for (const fz_point& p : run)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) __builtin_trap();
  }
}

void CheckHighlighterRecord(ITovNoteChange* change) {
  if (change->GetAddedCount() != 1 || change->GetRemovedCount() != 0) __builtin_trap();
  const int32_t size = change->GetAddedRecord(0, nullptr, 0);
  if (size < 32 || size % 4 != 0) __builtin_trap();
  std::vector<uint32_t> record(static_cast<size_t>(size) / 4);
  if (change->GetAddedRecord(0, record.data(), static_cast<uint32_t>(size) - 1) != -1) __builtin_trap();
  if (change->GetAddedRecord(0, record.data(), static_cast<uint32_t>(size)) != size) __builtin_trap();
  if (record.front() != TOV_RECORD_HIGHLIGHTER || record.back() != TOV_RECORD_HIGHLIGHTER ||
      record[1] != record.size())
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tovfuzz::QuietEngine();
  if (size < 3) return 0;
  const float radius = kRadii[data[0] & 15];
  const uint8_t flags = data[1];
  std::vector<TovPoint> points((size - 3) / sizeof(TovPoint));
  if (!points.empty()) std::memcpy(points.data(), data + 3, points.size() * sizeof(TovPoint));
  const size_t split = std::min<size_t>(data[2], points.size());
  const std::vector<TovPoint> stroke(points.begin(), points.begin() + static_cast<ptrdiff_t>(split));
  const std::vector<TovPoint> eraserPoints(points.begin() + static_cast<ptrdiff_t>(split), points.end());

  tov::notebook::Eraser eraser;
  for (const TovPoint& p : eraserPoints) eraser.points.push_back(fz_make_point(p.x, p.y));
  eraser.radius = radius;
  std::vector<fz_point> line;
  for (const TovPoint& p : stroke) line.push_back(fz_make_point(p.x, p.y));
  CheckGeometry(line, eraser);
  if ((flags & 2) == 0) return 0;

  Page().Tick();
  ITovPage* page = Page().Get();
  if (page == nullptr) return 0;
  // The extension's object itself: the fuzz targets link the module without its exports.
  ITovNotebook* notebook = CpdfNotebook::Instance();
  ITovAnnotManager* m = page->GetAnnotManager();
  const auto start = tovfuzz::ManagerState(m);

  // The stroke to erase: a highlighter or a pen stroke.
  if (!stroke.empty()) {
    if (flags & 1) {
      ITovNoteChange* drawn = nullptr;
      if (notebook->AddHighlighter(page, stroke.data(), static_cast<int32_t>(stroke.size()), nullptr, 8, &drawn) ==
          TOV_DONE) {
        if (drawn == nullptr) __builtin_trap();
        CheckHighlighterRecord(drawn);
        drawn->Release();
      }
    } else {
      m->AddInk(stroke.data(), static_cast<int32_t>(stroke.size()), nullptr, 2);
    }
  }

  const auto before = tovfuzz::ManagerState(m);
  ITovNoteChange* change = nullptr;
  const int32_t result = notebook->EraseStrokes(page, eraserPoints.data(), static_cast<int32_t>(eraserPoints.size()),
                                                radius, &change);
  const bool usable = tov::notebook::IsUsableEraser(eraser);
  if (result == TOV_E_INVALIDARG) {
    if (usable || change != nullptr || tovfuzz::ManagerState(m) != before) __builtin_trap();
  } else if (result == TOV_FAILED) {
    if (change != nullptr) __builtin_trap();
  } else if (result < 0 || !usable) {
    __builtin_trap();
  } else if (result == 0) {
    if (change != nullptr || tovfuzz::ManagerState(m) != before) __builtin_trap();
  } else {
    if (change == nullptr || change->GetRemovedCount() != result || change->GetAddedCount() > result)
      __builtin_trap();
    const auto after = tovfuzz::ManagerState(m);
    if (flags & 4) {
      if (change->Undo(page) != TOV_DONE || tovfuzz::ManagerState(m) != before) __builtin_trap();
      if (change->Redo(page) != TOV_DONE || tovfuzz::ManagerState(m) != after) __builtin_trap();
    }
    change->Release();
  }

  // Back to the page as it began: whatever was made goes.
  std::vector<ITovAnnot*> all(static_cast<size_t>(m->GetAll(nullptr, 0)));
  m->GetAll(all.data(), static_cast<int32_t>(all.size()));
  for (size_t i = start.size(); i < all.size(); ++i) m->Remove(all[i]);
  for (ITovAnnot* a : all) a->Release();
  return 0;
}
