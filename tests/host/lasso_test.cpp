// SPDX-License-Identifier: AGPL-3.0-or-later
// The lasso as a host uses it, through the public headers and the
// library's exports: what a closed line selects (the module's notes and
// other programs', by the even-odd rule), the operations on a selection
// with undo and redo that give back exactly what was there, also after a
// save and a reopen, and moved and scaled strokes as MuPDF and Poppler draw
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/mutool.h"
#include "tests/support/open_pdf.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/poppler.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_notes.h"

namespace {

using tovtest::U16;
using tovtest::U8;

// Two 300 x 200 pages. The first has a line of text and what other
// programs wrote: a green pen stroke across the middle (page y 100), a
// highlight over the text (page y 38..54), both named, and a square that no
// lasso selects.
std::string TwoPages() {
  tovtest::DocSpec spec;
  tovtest::PageSpec first;
  first.width = 300;
  first.height = 200;
  first.content = tovtest::TextLine(20, 40, 200, 12, "Words under the notes");
  first.annots = {
      "<< /Type /Annot /Subtype /Ink /Rect [10 90 290 110] /InkList [[20 100 150 104 280 100]] /C [0 0.5 0] "
      "/BS << /W 3 >> /CA 0.8 /T (Eve) /Contents (pen) /NM (eve-ink-1) /CreationDate (D:20240102030405Z) >>",
      "<< /Type /Annot /Subtype /Highlight /Rect [20 146 120 162] /C [1 1 0] /NM (eve-mark-1) "
      "/QuadPoints [20 162 120 162 20 146 120 146] >>",
      "<< /Type /Annot /Subtype /Square /Rect [200 140 260 180] /C [0 0 1] >>",
  };
  tovtest::PageSpec second;
  second.width = 300;
  second.height = 200;
  spec.pages = {first, second};
  return tovtest::MakePdf(spec);
}

struct Opened {
  ITovDocument* doc = nullptr;
  ITovPage* page = nullptr;
  ITovPage* other = nullptr;  // the second page
  explicit Opened(const std::string& path) {
    doc = tovtest::OpenPdfFile(TovGetModule(), path);
    if (doc != nullptr) page = doc->LoadPage(0), other = doc->LoadPage(1);
  }
  ~Opened() { Close(); }
  void Close() {
    for (ITovPage** p : {&page, &other})
      if (*p != nullptr) (*p)->Release(), *p = nullptr;
    if (doc != nullptr) doc->Release();
    doc = nullptr;
  }
};

// The module's own notes on the first page: a black stroke low on the page
// (page y 150..160), a highlighter stroke at page y 80, a sticky note (its
// icon at x 240..260, y 100..120) and a text box (x 160..230, y 100..125).
void AddOwnNotes(ITovPage* page) {
  const TovPoint stroke[] = {{30, 150}, {150, 160}, {270, 150}};
  ASSERT_NE(page->GetAnnotManager()->AddInk(stroke, 3, nullptr, 2), nullptr);
  const TovPoint marker[] = {{30, 80}, {270, 80}};
  ASSERT_EQ(TovGetNotebook()->AddHighlighter(page, marker, 2, nullptr, 10, nullptr), TOV_DONE);
  ASSERT_EQ(TovGetTypedNotes()->AddStickyNote(page, TovPoint{240, 100}, TOVPDF_TEXT("Call Bob"), nullptr, nullptr,
                                              nullptr),
            TOV_DONE);
  const StextRect box{160, 230, 100, 125};
  ASSERT_EQ(TovGetTypedNotes()->AddTextBox(page, &box, TOVPDF_TEXT("Typed"), nullptr, nullptr), TOV_DONE);
}

// A sticky note or a text box in a selection: no core id, no core kind.
constexpr int32_t kTyped = -1;

std::string Hex(const std::vector<uint32_t>& words) {
  std::string s;
  char b[12];
  for (uint32_t w : words) std::snprintf(b, sizeof b, "%08x", w), s += b;
  return s;
}

// What undo and redo must give back: every annotation the core manager
// lists as id and record (its points or rectangles), and every annotation
// of the page with what readers show of it (kind, colour, opacity, name,
// author, contents, creation date), sorted. (Not the listed rectangle: for
// a mark of another program without an appearance the engine reports the
// /Rect or the bounds of the appearance it made, as it happens.)
std::vector<std::string> State(ITovPage* page) {
  std::vector<std::string> state;
  ITovAnnotManager* m = page->GetAnnotManager();
  std::vector<ITovAnnot*> annots(static_cast<size_t>(m->GetAll(nullptr, 0)));
  m->GetAll(annots.data(), static_cast<int32_t>(annots.size()));
  for (ITovAnnot* a : annots) {
    std::vector<uint32_t> record(static_cast<size_t>(a->Serialize(nullptr, 0)) / 4);
    a->Serialize(record.data(), static_cast<uint32_t>(record.size() * 4));
    char id[24];
    std::snprintf(id, sizeof id, "%016llx ", static_cast<unsigned long long>(m->GetId(a)));
    state.push_back(id + Hex(record));
    a->Release();
  }
  ITovNoteList* list = TovGetNotebook()->ListNotes(page);
  EXPECT_NE(list, nullptr);
  for (int32_t i = 0; list != nullptr && i < list->GetCount(); ++i) {
    TovNoteInfo info{};
    list->GetNote(i, &info);
    char props[200];
    std::snprintf(props, sizeof props, "%d %.3f %d %.3f %.3f %.3f ", info.kind, info.opacity, info.colourCount,
                  info.colour[0], info.colour[1], info.colour[2]);
    std::string line = props;
    // A typed note's place is its /Rect alone (the core records hold the others').
    if (info.kind == TOV_NOTE_TEXT || info.kind == TOV_NOTE_FREE_TEXT) {
      std::snprintf(props, sizeof props, "[%.2f %.2f %.2f %.2f] ", info.rect.left, info.rect.right, info.rect.top,
                    info.rect.bottom);
      line += props;
    }
    for (int32_t f : {TOV_NOTE_FIELD_NAME, TOV_NOTE_FIELD_AUTHOR, TOV_NOTE_FIELD_CONTENTS, TOV_NOTE_FIELD_CREATED})
      line += U8(list->GetNoteText(i, f)) + "|";
    state.push_back(line);
  }
  if (list != nullptr) list->Release();
  std::sort(state.begin(), state.end());
  return state;
}

ITovNoteSelection* Select(ITovPage* page, std::vector<TovPoint> lasso, int32_t* count = nullptr) {
  ITovNoteSelection* sel = nullptr;
  const int32_t n = TovSelectNotes(page, lasso.data(), static_cast<int32_t>(lasso.size()), &sel);
  if (count != nullptr) *count = n;
  return sel;
}

const std::vector<TovPoint> kWholePage = {{5, 5}, {295, 5}, {295, 195}, {5, 195}};

// ---------------------------------------------------------------------------
// What a lasso selects
// ---------------------------------------------------------------------------

struct SelectCase {
  const char* what;
  std::vector<TovPoint> lasso;
  std::vector<int32_t> kinds;  // ITovAnnot::GetType of what it selects, in list order
};

const SelectCase kSelectCases[] = {
    {"the whole page: both strokes, the mark, the highlighter, the sticky note and the text box; not the square",
     kWholePage,
     {TOV_ANNOT_INK, TOV_ANNOT_HIGHLIGHT, TOV_ANNOT_INK, TOV_ANNOT_INK, kTyped, kTyped}},
    {"the lower part: the black stroke alone", {{5, 130}, {295, 130}, {295, 195}, {5, 195}}, {TOV_ANNOT_INK}},
    {"the top: the mark alone", {{10, 30}, {130, 30}, {130, 60}, {10, 60}}, {TOV_ANNOT_HIGHLIGHT}},
    {"half the mark: nothing", {{10, 30}, {70, 30}, {70, 60}, {10, 60}}, {}},
    {"the whole page wound twice: nothing (even-odd)",
     {{5, 5}, {295, 5}, {295, 195}, {5, 195}, {5, 5}, {295, 5}, {295, 195}, {5, 195}},
     {}},
    {"a bow tie crossing itself in the middle: the strokes across the page have their ends in the wings "
     "and are out all the same; the mark reaches out of the left wing, the text box out of the right; "
     "the sticky note is in the right wing",
     {{5, 5}, {295, 195}, {295, 5}, {5, 195}},
     {kTyped}},
    {"a lasso that leaves the page: what is in is selected", {{-1e30f, -1e30f}, {1e30f, -1e30f}, {0, 1e30f}},
     {TOV_ANNOT_INK, TOV_ANNOT_HIGHLIGHT, TOV_ANNOT_INK, TOV_ANNOT_INK, kTyped, kTyped}},
};

TEST(Lasso, SelectsWhatItHoldsWhateverProgramWroteIt) {
  tovtest::TempDir dir;
  tovtest::WriteFile(dir.File("two.pdf"), TwoPages());
  Opened o(dir.File("two.pdf"));
  ASSERT_NE(o.page, nullptr);
  AddOwnNotes(o.page);
  ITovAnnotManager* m = o.page->GetAnnotManager();
  for (const SelectCase& c : kSelectCases) {
    SCOPED_TRACE(c.what);
    int32_t count = -1;
    ITovNoteSelection* sel = Select(o.page, c.lasso, &count);
    ASSERT_NE(sel, nullptr);
    ASSERT_EQ(count, static_cast<int32_t>(c.kinds.size()));
    EXPECT_EQ(sel->GetCount(), count);
    EXPECT_EQ(sel->GetPageIndex(), 0);
    std::vector<int32_t> kinds;
    for (int32_t i = 0; i < count; ++i) {
      if (sel->GetId(i) == 0) {
        kinds.push_back(kTyped);
        continue;
      }
      ITovAnnot* a = m->FindById(sel->GetId(i));
      ASSERT_NE(a, nullptr);
      kinds.push_back(a->GetType() & 0xFF);
      a->Release();
    }
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(sel->GetId(count), 0u);
    StextRect box{};
    EXPECT_EQ(sel->GetBounds(&box), count > 0 ? 1 : 0);
    sel->Release();
  }
  // The bounds of the black stroke: its points as the pen made them (the
  // line from (30, 149) to (270, 151)) and half its width.
  ITovNoteSelection* low = Select(o.page, {{5, 130}, {295, 130}, {295, 195}, {5, 195}});
  StextRect box{};
  ASSERT_EQ(low->GetBounds(&box), 1);
  EXPECT_NEAR(box.left, 29, 1);
  EXPECT_NEAR(box.right, 271, 1);
  EXPECT_NEAR(box.top, 148, 1);
  EXPECT_NEAR(box.bottom, 152, 1);
  EXPECT_EQ(low->GetBounds(nullptr), 0);
  low->Release();
}

TEST(Lasso, RefusesWhatCannotBeALasso) {
  tovtest::TempDir dir;
  tovtest::WriteFile(dir.File("two.pdf"), TwoPages());
  Opened o(dir.File("two.pdf"));
  ASSERT_NE(o.page, nullptr);
  const float nan = std::nanf("");
  const TovPoint good[] = {{5, 5}, {295, 5}, {295, 195}};
  const TovPoint bad[] = {{5, 5}, {nan, 5}, {295, 195}};
  const TovPoint infinite[] = {{5, 5}, {INFINITY, 5}, {295, 195}};
  struct Refused {
    const char* what;
    ITovPage* page;
    const TovPoint* points;
    int32_t count;
  };
  const Refused refused[] = {
      {"no page", nullptr, good, 3},
      {"a document for a page", reinterpret_cast<ITovPage*>(o.doc), good, 3},
      {"no points", o.page, nullptr, 3},
      {"no point", o.page, good, 0},
      {"one point", o.page, good, 1},
      {"two points", o.page, good, 2},
      {"a negative count", o.page, good, -3},
      {"a NaN", o.page, bad, 3},
      {"an infinity", o.page, infinite, 3},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    ITovNoteSelection* sel = reinterpret_cast<ITovNoteSelection*>(0x1234);
    EXPECT_EQ(TovSelectNotes(r.page, r.points, r.count, &sel), TOV_E_INVALIDARG);
    EXPECT_EQ(sel, nullptr);
  }
  EXPECT_EQ(TovSelectNotes(o.page, good, 3, nullptr), TOV_E_INVALIDARG);
}

// ---------------------------------------------------------------------------
// Operations, undo and redo
// ---------------------------------------------------------------------------

struct OperationCase {
  const char* what;
  std::function<int32_t(ITovNoteSelection*, Opened&, ITovNoteChange**)> run;
  bool onOtherPage;  // the change is one of the second page (a copy)
  bool addsNone;     // a delete
};

const int32_t kRed[] = {255, 0, 0};

const OperationCase kOperations[] = {
    {"move", [](ITovNoteSelection* s, Opened& o, ITovNoteChange** c) { return s->Move(o.page, 12, -7, c); }, false,
     false},
    {"scale", [](ITovNoteSelection* s, Opened& o, ITovNoteChange** c) { return s->Scale(o.page, 0.5f, 150, 100, c); },
     false, false},
    {"recolour", [](ITovNoteSelection* s, Opened& o, ITovNoteChange** c) { return s->SetColor(o.page, kRed, 3, c); },
     false, false},
    {"width", [](ITovNoteSelection* s, Opened& o, ITovNoteChange** c) { return s->SetWidth(o.page, 5, c); }, false,
     false},
    {"delete", [](ITovNoteSelection* s, Opened& o, ITovNoteChange** c) { return s->Delete(o.page, c); }, false, true},
    {"copy to the second page",
     [](ITovNoteSelection* s, Opened& o, ITovNoteChange** c) { return s->CopyTo(o.page, o.other, c); }, true, false},
};

// Saves doc into a copy of the file it was read from.
int32_t SaveCopy(ITovDocument* doc, const std::string& from, const std::string& to) {
  tovtest::WriteFile(to, tovtest::ReadFile(from));
  return doc->Save(U16(to).c_str());
}

TEST(LassoOperations, EachIsOneChangeThatUndoesAndRedoesExactly) {
  tovtest::TempDir dir;
  tovtest::WriteFile(dir.File("two.pdf"), TwoPages());
  for (const OperationCase& c : kOperations) {
    SCOPED_TRACE(c.what);
    Opened o(dir.File("two.pdf"));
    ASSERT_NE(o.other, nullptr);
    AddOwnNotes(o.page);
    ASSERT_EQ(SaveCopy(o.doc, dir.File("two.pdf"), dir.File("start.pdf")), 1);
    o.Close();
    Opened s(dir.File("start.pdf"));
    ASSERT_NE(s.other, nullptr);
    ITovPage* changed = c.onOtherPage ? s.other : s.page;
    const std::vector<std::string> before = State(changed);
    ITovNoteSelection* sel = Select(s.page, kWholePage);
    ASSERT_EQ(sel->GetCount(), 6);
    std::vector<uint64_t> oldIds;
    for (int32_t i = 0; i < 6; ++i) oldIds.push_back(sel->GetId(i));

    ITovNoteChange* change = nullptr;
    // The width leaves the mark and the typed notes out: three strokes change.
    const int32_t expected = std::string(c.what) == "width" ? 3 : 6;
    ASSERT_EQ(c.run(sel, s, &change), expected);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->GetPageIndex(), c.onOtherPage ? 1 : 0);
    EXPECT_EQ(change->GetRemovedCount(), c.onOtherPage ? 0 : expected);
    EXPECT_EQ(change->GetAddedCount(), c.addsNone ? 0 : expected);
    const std::vector<std::string> after = State(changed);
    EXPECT_NE(after, before);
    // Old ids to new: removed i became added i, and the selection follows
    // (a copy: the selection stays; copy i is of selected i).
    ITovAnnotManager* m = changed->GetAnnotManager();
    for (int32_t i = 0; i < change->GetAddedCount(); ++i) {
      if (change->GetAddedId(i) == 0) continue;  // a typed note: no core id
      ITovAnnot* found = m->FindById(change->GetAddedId(i));
      ASSERT_NE(found, nullptr) << i;
      std::vector<uint32_t> record(static_cast<size_t>(found->Serialize(nullptr, 0)) / 4);
      found->Serialize(record.data(), static_cast<uint32_t>(record.size() * 4));
      // The change's record is the core record, or the notebook's own for
      // a highlighter stroke or a text mark.
      std::vector<uint32_t> theirs(static_cast<size_t>(change->GetAddedRecord(i, nullptr, 0)) / 4);
      change->GetAddedRecord(i, theirs.data(), static_cast<uint32_t>(theirs.size() * 4));
      if (theirs[0] == record[0]) {
        EXPECT_EQ(theirs, record);
      }
      found->Release();
    }
    if (!c.onOtherPage) {
      for (int32_t i = 0; i < change->GetRemovedCount(); ++i) {
        EXPECT_NE(std::find(oldIds.begin(), oldIds.end(), change->GetRemovedId(i)), oldIds.end());
      }
      if (c.addsNone) {
        EXPECT_EQ(sel->GetCount(), 0);
      } else {
        int32_t moved = 0;
        for (int32_t i = 0; i < sel->GetCount(); ++i)
          for (int32_t k = 0; k < change->GetAddedCount(); ++k)
            moved += sel->GetId(i) != 0 && sel->GetId(i) == change->GetAddedId(k);
        EXPECT_EQ(moved, std::string(c.what) == "width" ? 3 : 4);
      }
    } else {
      for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(sel->GetId(i), oldIds[static_cast<size_t>(i)]);
    }

    EXPECT_EQ(change->Redo(changed), TOV_FAILED);  // not undone
    ASSERT_EQ(change->Undo(changed), TOV_DONE);
    EXPECT_EQ(State(changed), before);
    // The selection held what the change wrote: that is gone now.
    if (!c.onOtherPage && !c.addsNone) {
      ITovNoteChange* stale = reinterpret_cast<ITovNoteChange*>(0x1234);
      EXPECT_EQ(sel->Move(s.page, 1, 1, &stale), TOV_FAILED);
      EXPECT_EQ(stale, nullptr);
      EXPECT_EQ(State(changed), before);
    }
    ASSERT_EQ(change->Redo(changed), TOV_DONE);
    EXPECT_EQ(State(changed), after);
    sel->Release();

    // Across a save and a reopen.
    ASSERT_EQ(SaveCopy(s.doc, dir.File("start.pdf"), dir.File("changed.pdf")), 1);
    s.Close();
    EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + tovtest::ShellQuote(dir.File("changed.pdf"))), 0);
    Opened again(dir.File("changed.pdf"));
    ASSERT_NE(again.other, nullptr);
    ITovPage* reread = c.onOtherPage ? again.other : again.page;
    EXPECT_EQ(State(reread), after);
    ASSERT_EQ(change->Undo(reread), TOV_DONE);
    EXPECT_EQ(State(reread), before);
    ASSERT_EQ(change->Redo(reread), TOV_DONE);
    EXPECT_EQ(State(reread), after);
    // A page of another index is refused.
    EXPECT_EQ(change->Undo(c.onOtherPage ? again.page : again.other), TOV_E_INVALIDARG);
    change->Release();
  }
}

TEST(LassoOperations, AMarkOfSeveralQuadsOnOneLineKeepsThemThroughMoveUndoAndRedo) {
  // Another program's highlight of two quads 10 points apart on one line:
  // written again (moved, undone, redone) each stays a quad of its own, as
  // it was (merging them would make one quad of the two and change the
  // mark's record and id).
  tovtest::DocSpec spec;
  tovtest::PageSpec page;
  page.width = 300;
  page.height = 200;
  page.annots = {"<< /Type /Annot /Subtype /Highlight /Rect [20 146 170 162] /C [1 1 0] /NM (two-quads) "
                 "/QuadPoints [20 162 90 162 20 146 90 146 100 162 170 162 100 146 170 146] >>"};
  spec.pages = {page};
  tovtest::TempDir dir;
  tovtest::WriteFile(dir.File("marks.pdf"), tovtest::MakePdf(spec));
  Opened o(dir.File("marks.pdf"));
  ASSERT_NE(o.page, nullptr);
  const std::vector<std::string> before = State(o.page);
  ITovNoteSelection* sel = Select(o.page, kWholePage);
  ASSERT_EQ(sel->GetCount(), 1);
  ITovNoteChange* change = nullptr;
  ASSERT_EQ(sel->Move(o.page, 0, 30, &change), 1);
  ITovAnnot* moved = o.page->GetAnnotManager()->FindById(sel->GetId(0));
  ASSERT_NE(moved, nullptr);
  ASSERT_NE(moved->AsStext(), nullptr);
  EXPECT_EQ(moved->AsStext()->GetQuadList()->GetCount(), 2);
  moved->Release();
  const std::vector<std::string> after = State(o.page);
  ASSERT_EQ(change->Undo(o.page), TOV_DONE);
  EXPECT_EQ(State(o.page), before);
  ASSERT_EQ(change->Redo(o.page), TOV_DONE);
  EXPECT_EQ(State(o.page), after);
  change->Release();
  sel->Release();
}

// The rectangles of the page's typed notes (sticky notes, text boxes), in
// the page's order.
std::vector<StextRect> TypedRects(ITovPage* page) {
  std::vector<StextRect> rects;
  ITovNoteList* list = TovGetNotebook()->ListNotes(page);
  for (int32_t i = 0; list != nullptr && i < list->GetCount(); ++i) {
    TovNoteInfo info{};
    list->GetNote(i, &info);
    if (info.kind == TOV_NOTE_TEXT || info.kind == TOV_NOTE_FREE_TEXT) rects.push_back(info.rect);
  }
  if (list != nullptr) list->Release();
  return rects;
}

TEST(LassoOperations, TypedNotesMoveAndScaleWithTheRest) {
  tovtest::TempDir dir;
  tovtest::WriteFile(dir.File("blank.pdf"), tovtest::MakeBlankPdf(1, 300, 200));
  Opened o(dir.File("blank.pdf"));
  ASSERT_NE(o.page, nullptr);
  ASSERT_EQ(TovGetTypedNotes()->AddStickyNote(o.page, TovPoint{20, 20}, TOVPDF_TEXT("Call"), nullptr, nullptr,
                                              nullptr),
            TOV_DONE);
  const StextRect box{60, 120, 20, 40};
  ASSERT_EQ(TovGetTypedNotes()->AddTextBox(o.page, &box, TOVPDF_TEXT("Typed"), nullptr, nullptr), TOV_DONE);
  ITovNoteSelection* sel = Select(o.page, kWholePage);
  ASSERT_EQ(sel->GetCount(), 2);
  EXPECT_EQ(sel->GetId(0), 0u);
  ASSERT_EQ(sel->Move(o.page, 10, 5, nullptr), 2);
  std::vector<StextRect> rects = TypedRects(o.page);
  ASSERT_EQ(rects.size(), 2u);
  // Each comes back at the end of the list: the sticky note first, then the box.
  EXPECT_FLOAT_EQ(rects[0].left, 30);
  EXPECT_FLOAT_EQ(rects[0].top, 25);
  EXPECT_FLOAT_EQ(rects[1].left, 70);
  EXPECT_FLOAT_EQ(rects[1].bottom, 45);
  // Scaled by 2 about (30, 25): the box doubles, the icon's corner moves
  // and the icon keeps its 20 points.
  ITovNoteChange* change = nullptr;
  ASSERT_EQ(sel->Scale(o.page, 2, 30, 25, &change), 2);
  rects = TypedRects(o.page);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_FLOAT_EQ(rects[0].left, 30);
  EXPECT_FLOAT_EQ(rects[0].right - rects[0].left, 20);
  EXPECT_FLOAT_EQ(rects[1].left, 110);
  EXPECT_FLOAT_EQ(rects[1].right, 230);
  EXPECT_FLOAT_EQ(rects[1].bottom, 65);
  // The change's records are the typed notes' own kinds.
  ASSERT_EQ(change->GetAddedCount(), 2);
  std::vector<uint32_t> record(static_cast<size_t>(change->GetAddedRecord(1, nullptr, 0)) / 4);
  ASSERT_FALSE(record.empty());
  change->GetAddedRecord(1, record.data(), static_cast<uint32_t>(record.size() * 4));
  EXPECT_EQ(record[0], TOV_RECORD_TEXT_BOX);
  EXPECT_EQ(change->GetAddedId(1), 0u);
  change->Release();
  // A selected note removed by another edit, and another written in its
  // place (the engine may give it the same memory): the selection is stale.
  ASSERT_EQ(TovGetNotebook()->RemoveNote(o.page, 0), TOV_DONE);
  ASSERT_EQ(TovGetTypedNotes()->AddStickyNote(o.page, TovPoint{30, 25}, nullptr, nullptr, nullptr, nullptr),
            TOV_DONE);
  const std::vector<StextRect> before = TypedRects(o.page);
  ITovNoteChange* stale = reinterpret_cast<ITovNoteChange*>(0x1234);
  EXPECT_EQ(sel->Move(o.page, 1, 1, &stale), TOV_FAILED);
  EXPECT_EQ(stale, nullptr);
  const std::vector<StextRect> after = TypedRects(o.page);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) EXPECT_FLOAT_EQ(after[i].left, before[i].left);
  sel->Release();
}

TEST(LassoOperations, CopyToAPageOfAnotherDocument) {
  tovtest::TempDir dir;
  tovtest::WriteFile(dir.File("two.pdf"), TwoPages());
  tovtest::WriteFile(dir.File("blank.pdf"), tovtest::MakeBlankPdf(1, 300, 200));
  Opened from(dir.File("two.pdf"));
  Opened to(dir.File("blank.pdf"));
  ASSERT_NE(from.page, nullptr);
  ASSERT_NE(to.page, nullptr);
  AddOwnNotes(from.page);
  const std::vector<std::string> empty = State(to.page);
  ITovNoteSelection* sel = Select(from.page, kWholePage);
  ASSERT_EQ(sel->GetCount(), 6);
  ITovNoteChange* change = nullptr;
  ASSERT_EQ(sel->CopyTo(from.page, to.page, &change), 6);
  EXPECT_EQ(change->GetPageIndex(), 0);
  EXPECT_EQ(to.page->GetAnnotManager()->GetAll(nullptr, 0), 4);
  const std::vector<std::string> copied = State(to.page);
  ASSERT_EQ(change->Undo(to.page), TOV_DONE);
  EXPECT_EQ(State(to.page), empty);
  ASSERT_EQ(change->Redo(to.page), TOV_DONE);
  EXPECT_EQ(State(to.page), copied);
  ASSERT_EQ(SaveCopy(to.doc, dir.File("blank.pdf"), dir.File("copied.pdf")), 1);
  EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + tovtest::ShellQuote(dir.File("copied.pdf"))), 0);
  change->Release();
  sel->Release();
}

TEST(LassoOperations, KeepWhatTheNotesCarry) {
  tovtest::TempDir dir;
  tovtest::WriteFile(dir.File("two.pdf"), TwoPages());
  Opened o(dir.File("two.pdf"));
  ASSERT_NE(o.page, nullptr);
  ITovNoteSelection* sel = Select(o.page, kWholePage);
  ASSERT_EQ(sel->GetCount(), 2);  // the green stroke and the mark
  ASSERT_EQ(sel->Move(o.page, 0, 20, nullptr), 2);
  ITovNoteList* list = TovGetNotebook()->ListNotes(o.page);
  ASSERT_NE(list, nullptr);
  bool sawInk = false;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    TovNoteInfo info{};
    list->GetNote(i, &info);
    if (info.kind != TOV_NOTE_INK) continue;
    sawInk = true;
    EXPECT_FLOAT_EQ(info.opacity, 0.8f);
    EXPECT_NEAR(info.colour[1], 0.5, 0.01);
    EXPECT_NEAR(info.rect.top, 113, 1.5);  // page y 96 + 20, less half its width
    EXPECT_EQ(U8(list->GetNoteText(i, TOV_NOTE_FIELD_AUTHOR)), "Eve");
    EXPECT_EQ(U8(list->GetNoteText(i, TOV_NOTE_FIELD_CONTENTS)), "pen");
    EXPECT_EQ(U8(list->GetNoteText(i, TOV_NOTE_FIELD_CREATED)), "D:20240102030405Z");
    EXPECT_NE(U8(list->GetNoteText(i, TOV_NOTE_FIELD_NAME)), "eve-ink-1");
  }
  EXPECT_TRUE(sawInk);
  list->Release();
  sel->Release();
}

TEST(LassoOperations, RefuseWhatTheyCannotDo) {
  tovtest::TempDir dir;
  tovtest::WriteFile(dir.File("two.pdf"), TwoPages());
  Opened o(dir.File("two.pdf"));
  ASSERT_NE(o.page, nullptr);
  AddOwnNotes(o.page);
  const std::vector<std::string> before = State(o.page);
  ITovNoteSelection* sel = Select(o.page, kWholePage);
  ASSERT_EQ(sel->GetCount(), 6);
  const float nan = std::nanf("");
  const int32_t grey[] = {128};
  struct Refused {
    const char* what;
    std::function<int32_t(ITovNoteChange**)> run;
  };
  const Refused refused[] = {
      {"no page", [&](ITovNoteChange** c) { return sel->Move(nullptr, 1, 1, c); }},
      {"another page", [&](ITovNoteChange** c) { return sel->Move(o.other, 1, 1, c); }},
      {"a NaN offset", [&](ITovNoteChange** c) { return sel->Move(o.page, nan, 1, c); }},
      {"an infinite offset", [&](ITovNoteChange** c) { return sel->Move(o.page, 1, INFINITY, c); }},
      {"a factor of 0", [&](ITovNoteChange** c) { return sel->Scale(o.page, 0, 0, 0, c); }},
      {"a negative factor", [&](ITovNoteChange** c) { return sel->Scale(o.page, -2, 0, 0, c); }},
      {"a NaN centre", [&](ITovNoteChange** c) { return sel->Scale(o.page, 2, nan, 0, c); }},
      {"a factor off the floats", [&](ITovNoteChange** c) { return sel->Scale(o.page, 3e38f, -1e30f, 0, c); }},
      {"no colour", [&](ITovNoteChange** c) { return sel->SetColor(o.page, nullptr, 3, c); }},
      {"two components", [&](ITovNoteChange** c) { return sel->SetColor(o.page, kRed, 2, c); }},
      {"a width of 0", [&](ITovNoteChange** c) { return sel->SetWidth(o.page, 0, c); }},
      {"a width of 101", [&](ITovNoteChange** c) { return sel->SetWidth(o.page, 101, c); }},
      {"a NaN width", [&](ITovNoteChange** c) { return sel->SetWidth(o.page, nan, c); }},
      {"a copy onto itself", [&](ITovNoteChange** c) { return sel->CopyTo(o.page, o.page, c); }},
      {"a copy onto no page", [&](ITovNoteChange** c) { return sel->CopyTo(o.page, nullptr, c); }},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    ITovNoteChange* change = reinterpret_cast<ITovNoteChange*>(0x1234);
    EXPECT_EQ(r.run(&change), TOV_E_INVALIDARG);
    EXPECT_EQ(change, nullptr);
  }
  EXPECT_EQ(State(o.page), before);
  EXPECT_EQ(sel->GetCount(), 6);
  // A second page object of the same page is the same page.
  ITovPage* twin = o.doc->LoadPage(0);
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(sel->CopyTo(o.page, twin, nullptr), TOV_E_INVALIDARG);
  twin->Release();
  // A grey colour is one component; without out the change is not handed out.
  EXPECT_EQ(sel->SetColor(o.page, grey, 1, nullptr), 6);
  // An empty selection changes nothing.
  ITovNoteSelection* none = Select(o.page, {{1, 1}, {2, 1}, {2, 2}});
  ASSERT_EQ(none->GetCount(), 0);
  ITovNoteChange* change = reinterpret_cast<ITovNoteChange*>(0x1234);
  EXPECT_EQ(none->Delete(o.page, &change), 0);
  EXPECT_EQ(change, nullptr);
  none->Release();
  sel->Release();
}

// ---------------------------------------------------------------------------
// Other readers draw moved and scaled strokes where they went
// ---------------------------------------------------------------------------

TEST(LassoOperations, OtherReadersDrawMovedAndScaledStrokesWhereTheyWent) {
  tovtest::TempDir dir;
  tovtest::WriteFile(dir.File("blank.pdf"), tovtest::MakeBlankPdf(2, 300, 200));
  {
    Opened o(dir.File("blank.pdf"));
    ASSERT_NE(o.other, nullptr);
    // The first page: a thick stroke at x 40..120, page y 150, moved right
    // and up by (140, -100) to x 180..260, y 50.
    const TovPoint stroke[] = {{40, 150}, {80, 150}, {120, 150}};
    ASSERT_NE(o.page->GetAnnotManager()->AddInk(stroke, 3, nullptr, 6), nullptr);
    ITovNoteSelection* sel = Select(o.page, {{30, 140}, {130, 140}, {130, 160}, {30, 160}});
    ASSERT_EQ(sel->Move(o.page, 140, -100, nullptr), 1);
    sel->Release();
    // The second page: the same stroke scaled by 2 about its left end, to
    // x 40..200 and 12 wide.
    ASSERT_NE(o.other->GetAnnotManager()->AddInk(stroke, 3, nullptr, 6), nullptr);
    sel = Select(o.other, {{30, 140}, {130, 140}, {130, 160}, {30, 160}});
    ASSERT_EQ(sel->Scale(o.other, 2, 40, 150, nullptr), 1);
    sel->Release();
    ASSERT_EQ(SaveCopy(o.doc, dir.File("blank.pdf"), dir.File("moved.pdf")), 1);
  }
  const std::string moved = dir.File("moved.pdf");
  EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + tovtest::ShellQuote(moved)), 0);
  const char* readers[] = {"mutool", "pdftoppm"};
  for (int r = 0; r < 2; ++r) {
    SCOPED_TRACE(readers[r]);
    const tovtest::RgbImage first = r == 0 ? tovtest::RenderWithMutool(moved, 0, 1) : tovtest::RenderWithPoppler(moved, 0, 72);
    const tovtest::RgbImage second = r == 0 ? tovtest::RenderWithMutool(moved, 1, 1) : tovtest::RenderWithPoppler(moved, 1, 72);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(second.ok());
    // Moved: dark at the new place, nothing at the old, nothing elsewhere.
    EXPECT_GT(first.Count(185, 48, 255, 52, 0, 0, 0, 80), 200);
    EXPECT_EQ(first.Count(30, 130, 140, 170, 0, 0, 0, 80), 0);
    EXPECT_EQ(first.Count(0, 0, 170, 200, 0, 0, 0, 80), 0);
    EXPECT_EQ(first.Count(0, 60, 300, 200, 0, 0, 0, 80), 0);
    // Scaled: twice as long and twice as wide.
    EXPECT_GT(second.Count(130, 146, 195, 154, 0, 0, 0, 80), 300);
    EXPECT_GT(second.Count(60, 144, 190, 146, 0, 0, 0, 80), 100);  // beyond the old half width of 3
    EXPECT_EQ(second.Count(210, 0, 300, 200, 0, 0, 0, 80), 0);
    EXPECT_EQ(second.Count(0, 0, 300, 140, 0, 0, 0, 80), 0);
  }
}

}  // namespace
