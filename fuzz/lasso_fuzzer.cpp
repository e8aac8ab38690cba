// SPDX-License-Identifier: AGPL-3.0-or-later
// The lasso on arbitrary polylines (NaN, infinities, huge values,
// self-crossing, 0, 1 and 2 points) and every operation on what it selects,
// with arbitrary arguments, and the lasso's inside test on its own.
//
// Input: byte 0 picks the operation (low 3 bits: move, scale, colour,
// width, delete, copy onto the page itself; 6 and 7 select only), byte 1
// holds flags, byte 2 says how many of the points that follow are the pen
// stroke drawn first (the rest are the lasso); then two raw 32-bit floats,
// the operation's arguments (offset; factor and the centre's x with the
// same y; the width), then points as raw 32-bit floats (x, y).
// Flags: bit 0 undoes and redoes the change; bit 1 draws a highlighter
// stroke, marks the page's text and writes a sticky note and a text box
// too; bit 2 runs the operation twice
// (the second time on what the first wrote).
//
// What must hold:
//  * LassoArea: a lasso it calls unusable holds no point, and every point
//    of a segment it holds is held;
//  * TovSelectNotes answers TOV_E_INVALIDARG exactly for the lassos the rule
//    refuses (fewer than three points, a coordinate that is not finite),
//    with no selection; otherwise the number selected, each one listed on
//    the page with the id the selection gives;
//  * an operation answers the number changed with a change whose counts
//    agree, 0 with no change, TOV_E_INVALIDARG or TOV_FAILED with no change
//    and the page as it was;
//  * undo gives back the page's records and ids exactly, redo those of
//    after;
// and every annotation made is removed again, so the page ends each input
// as it began.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "notebook/cpdf_note_selection.h"
#include "notebook/cpdf_notebook.h"
#include "notebook/cpdf_typed_notes.h"
#include "notebook/lasso_area.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_notes.h"

namespace {

constexpr int kRenewEvery = 300;

tovfuzz::AnnotPage& Page() {
  static tovfuzz::AnnotPage page(kRenewEvery);
  return page;
}


// The same, and every typed note's rectangle and kind (their records are
// the changes').
std::vector<std::vector<uint32_t>> PageState(ITovPage* page) {
  auto state = tovfuzz::ManagerState(page->GetAnnotManager());
  ITovNoteList* list = CpdfNotebook::Instance()->ListNotes(page);
  for (int32_t i = 0; list != nullptr && i < list->GetCount(); ++i) {
    TovNoteInfo info{};
    list->GetNote(i, &info);
    if (info.kind != TOV_NOTE_TEXT && info.kind != TOV_NOTE_FREE_TEXT) continue;
    std::vector<uint32_t> words(5);
    words[0] = static_cast<uint32_t>(info.kind);
    std::memcpy(&words[1], &info.rect, sizeof info.rect);
    state.push_back(words);
  }
  if (list != nullptr) list->Release();
  std::sort(state.begin(), state.end());
  return state;
}

// Every annotation of the page goes (typed notes with their pop-ups).
void RemoveAll(ITovPage* page) {
  ITovNotebook* notebook = CpdfNotebook::Instance();
  for (;;) {
    ITovNoteList* list = notebook->ListNotes(page);
    const int32_t count = list != nullptr ? list->GetCount() : 0;
    if (list != nullptr) list->Release();
    if (count == 0 || notebook->RemoveNote(page, count - 1) != TOV_DONE) return;
  }
}

void CheckArea(const std::vector<fz_point>& lasso, const std::vector<fz_point>& probes) {
  const tov::notebook::LassoArea area(lasso);
  const bool usable = tov::notebook::LassoArea::IsUsable(lasso);
  for (size_t i = 0; i < probes.size(); ++i) {
    const fz_point p = probes[i];
    const bool in = area.Contains(p.x, p.y);
    if (in && (!usable || !std::isfinite(p.x) || !std::isfinite(p.y))) __builtin_trap();
    if (i + 1 < probes.size() && area.ContainsSegment(p, probes[i + 1])) {
      if (!in || !area.Contains(probes[i + 1].x, probes[i + 1].y)) __builtin_trap();
    }
  }
}

int32_t Operate(ITovNoteSelection* sel, ITovPage* page, int op, float a, float b, ITovNoteChange** change) {
  // The colour and its count from the arguments' bits (a float may be no
  // integer at all).
  uint32_t bitsA = 0, bitsB = 0;
  std::memcpy(&bitsA, &a, 4);
  std::memcpy(&bitsB, &b, 4);
  const int32_t colour[4] = {static_cast<int32_t>(bitsA & 0x1FF) - 100, 17, 300, -5};
  switch (op) {
    case 0:
      return sel->Move(page, a, b, change);
    case 1:
      return sel->Scale(page, a, b, b, change);
    case 2:
      return sel->SetColor(page, colour, static_cast<int32_t>(1 + (bitsB & 3)), change);
    case 3:
      return sel->SetWidth(page, a, change);
    case 4:
      return sel->Delete(page, change);
    default: {
      const int32_t r = sel->CopyTo(page, page, change);
      if (r != TOV_E_INVALIDARG) __builtin_trap();
      return r;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tovfuzz::QuietEngine();
  if (size < 11) return 0;
  const int op = data[0] & 7;
  const uint8_t flags = data[1];
  float args[2];
  std::memcpy(args, data + 3, sizeof args);
  std::vector<TovPoint> points((size - 11) / sizeof(TovPoint));
  if (!points.empty()) std::memcpy(points.data(), data + 11, points.size() * sizeof(TovPoint));
  const size_t split = std::min<size_t>(data[2], points.size());
  const std::vector<TovPoint> stroke(points.begin(), points.begin() + static_cast<ptrdiff_t>(split));
  const std::vector<TovPoint> lasso(points.begin() + static_cast<ptrdiff_t>(split), points.end());

  std::vector<fz_point> lassoLine, probes;
  for (const TovPoint& p : lasso) lassoLine.push_back(fz_make_point(p.x, p.y));
  for (const TovPoint& p : stroke) probes.push_back(fz_make_point(p.x, p.y));
  CheckArea(lassoLine, probes);

  Page().Tick();
  ITovPage* page = Page().Get();
  if (page == nullptr) return 0;
  ITovAnnotManager* m = page->GetAnnotManager();
  RemoveAll(page);
  if (!stroke.empty()) m->AddInk(stroke.data(), static_cast<int32_t>(stroke.size()), nullptr, 2);
  if (flags & 2) {
    const TovPoint marker[] = {{60, 100}, {400, 110}};
    CpdfNotebook::Instance()->AddHighlighter(page, marker, 2, nullptr, 12, nullptr);
    CpdfTypedNotes::Instance()->AddStickyNote(page, TovPoint{300, 200}, nullptr, nullptr, nullptr, nullptr);
    const StextRect box{100, 220, 300, 340};
    CpdfTypedNotes::Instance()->AddTextBox(page, &box, nullptr, nullptr, nullptr);
    ITovStructuredTextPage* text = page->CreateStructuredTextPage();
    if (text != nullptr) {
      ITovStextQuadList* quads = nullptr;
      const TovPoint from{0, 0}, to{612, 792};
      if (text->SelectText(&from, &to, &quads, nullptr, 0) == 1 && quads != nullptr) m->AddHighlight(quads, nullptr, 0);
      if (quads != nullptr) quads->Release();
      text->Release();
    }
  }

  // The extension's own work: the fuzz targets link the module without its exports.
  ITovNoteSelection* sel = reinterpret_cast<ITovNoteSelection*>(0x1);
  const int32_t selected =
      tov::notebook::SelectNotes(page, lasso.data(), static_cast<int32_t>(lasso.size()), &sel);
  const bool usable = tov::notebook::LassoArea::IsUsable(lassoLine);
  if (selected == TOV_E_INVALIDARG) {
    if (usable || sel != nullptr) __builtin_trap();
    RemoveAll(page);
    return 0;
  }
  if (selected == TOV_FAILED) {
    if (sel != nullptr) __builtin_trap();
    RemoveAll(page);
    return 0;
  }
  if (!usable || selected < 0 || sel == nullptr || sel->GetCount() != selected) __builtin_trap();
  for (int32_t i = 0; i < selected; ++i) {
    if (sel->GetId(i) == 0) continue;  // a typed note
    ITovAnnot* found = m->FindById(sel->GetId(i));
    if (found == nullptr) __builtin_trap();
    found->Release();
  }

  const int rounds = op >= 6 ? 0 : (flags & 4) ? 2 : 1;
  for (int round = 0; round < rounds; ++round) {
    const auto before = PageState(page);
    ITovNoteChange* change = reinterpret_cast<ITovNoteChange*>(0x1);
    const int32_t result = Operate(sel, page, op, args[0], args[1], &change);
    if (result == TOV_E_INVALIDARG || result == TOV_FAILED || result == 0) {
      if (change != nullptr || PageState(page) != before) __builtin_trap();
      continue;
    }
    if (result < 0 || change == nullptr) __builtin_trap();
    const int32_t removed = change->GetRemovedCount(), added = change->GetAddedCount();
    if (removed != result || (op == 4 ? added != 0 : added != result)) __builtin_trap();
    const auto after = PageState(page);
    if (flags & 1) {
      if (change->Undo(page) != TOV_DONE || PageState(page) != before) __builtin_trap();
      if (change->Redo(page) != TOV_DONE || PageState(page) != after) __builtin_trap();
    }
    change->Release();
  }
  sel->Release();
  RemoveAll(page);
  return 0;
}
