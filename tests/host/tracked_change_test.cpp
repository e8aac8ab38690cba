// SPDX-License-Identifier: AGPL-3.0-or-later
// Changes of the core's own edits through the notebook extension: a text
// mark comes back over its own rectangles (not by selecting the text again,
// which widens it over a mark it touches), a stroke with its id and record,
// on the page and after a save and a reopen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/open_pdf.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_notes.h"

namespace {

using tovtest::U16;

// Opens a PDF and its first page for the length of a scope. When the document does not open, page
// stays null too, so a test needs to check page alone. The destructor releases the page before the
// document it was loaded from.
struct Opened {
  ITovDocument* doc = nullptr;
  ITovPage* page = nullptr;
  explicit Opened(const std::string& path) {
    doc = tovtest::OpenPdfFile(TovGetModule(), path);
    if (doc != nullptr) page = doc->LoadPage(0);
  }
  ~Opened() {
    if (page != nullptr) page->Release();
    if (doc != nullptr) doc->Release();
  }
};

// One line of six words on a page 400 by 200. The x ranges and the y of 55 given to Highlight are
// measured against this line, so a change to its place, size or words changes what the marks
// cover.
std::string Text() {
  tovtest::DocSpec spec;
  tovtest::PageSpec page;
  page.width = 400;
  page.height = 200;
  page.content = tovtest::TextLine(20, 60, 200, 14, "one two three four five six");
  spec.pages = {page};
  return tovtest::MakePdf(spec);
}

// The rectangles of a listed mark, and its id.
struct Mark {
  uint64_t id = 0;
  std::vector<float> rects;
  // Floats are compared exactly and in order: a mark that comes back even slightly wider, or with
  // its rectangles in another order, is not equal.
  bool operator==(const Mark& o) const { return id == o.id && rects == o.rects; }
};

// Reads the mark afresh from the page by its id. An id that is not found gives an empty Mark,
// which is how the tests see that an undo took the mark away.
Mark MarkOf(ITovPage* page, uint64_t id) {
  Mark m;
  ITovAnnot* a = page->GetAnnotManager()->FindById(id);
  if (a == nullptr || a->AsStext() == nullptr) return m;
  m.id = id;
  ITovStextQuadList* q = a->AsStext()->GetQuadList();
  for (int32_t i = 0; i < q->GetCount(); ++i) {
    StextRect r{};
    q->GetRect(i, &r);
    // The order left, right, top, bottom matters: the test compares these floats byte for byte
    // with the ones in the change's record.
    m.rects.insert(m.rects.end(), {r.left, r.right, r.top, r.bottom});
  }
  a->Release();
  return m;
}

// Selects the text between x0 and x1 and marks it. Null means there was no text page or the
// selection did not return 1, so callers check the result before using it.
ITovStextAnnot* Highlight(ITovPage* page, float x0, float x1) {
  ITovStructuredTextPage* text = page->CreateStructuredTextPage();
  if (text == nullptr) return nullptr;
  ITovStextQuadList* quads = nullptr;
  const TovPoint a{x0, 55}, b{x1, 55};
  ITovStextAnnot* mark = nullptr;
  if (text->SelectText(&a, &b, &quads, nullptr, 0) == 1) {
    mark = page->GetAnnotManager()->AddHighlight(quads, nullptr, 0);
    quads->Release();
  }
  text->Release();
  return mark;
}

TEST(TrackedChange, ATextMarkComesBackOverItsOwnRectangles) {
  tovtest::TempDir dir;
  const std::string path = dir.File("text.pdf");
  tovtest::WriteFile(path, Text());
  uint64_t id = 0;
  Mark before;
  // Declared outside the block because the change outlives the document it was made on: it is
  // applied again to a page of the reopened file.
  ITovNoteChange* added = nullptr;
  {
    Opened o(path);
    ASSERT_NE(o.page, nullptr);
    ITovAnnotManager* m = o.page->GetAnnotManager();
    // A first mark over "two three", then one over "three four five" that
    // touches it.
    ASSERT_NE(Highlight(o.page, 50, 110), nullptr);
    ITovStextAnnot* second = Highlight(o.page, 95, 170);
    ASSERT_NE(second, nullptr);
    // From here on the mark is looked up by id, not through the pointer, since the undo takes it
    // off the page and the reopen loads a new one.
    id = m->GetId(second);
    before = MarkOf(o.page, id);
    ASSERT_FALSE(before.rects.empty());
    ASSERT_EQ(TovGetNotebook()->TrackAdded(o.page, second, &added), TOV_DONE);
    ASSERT_NE(added, nullptr);
    // The record keeps the rectangles.
    std::vector<uint32_t> record(static_cast<size_t>(added->GetAddedRecord(0, nullptr, 0)) / 4);
    added->GetAddedRecord(0, record.data(), static_cast<uint32_t>(record.size() * 4));
    // Seven words stand before the rectangles and one after them, so a mark of one rectangle (4
    // floats) has a record of 12 words. The first and last words are the same tag, and the
    // rectangles start at index 7.
    ASSERT_EQ(record.size(), 8u + before.rects.size());
    EXPECT_EQ(record.front(), TOV_RECORD_TEXT_MARK);
    EXPECT_EQ(record.back(), TOV_RECORD_TEXT_MARK);
    EXPECT_EQ(record[6], static_cast<uint32_t>(TOV_ANNOT_HIGHLIGHT));
    EXPECT_EQ(std::memcmp(&record[7], before.rects.data(), before.rects.size() * 4), 0);

    ASSERT_EQ(added->Undo(o.page), TOV_DONE);
    EXPECT_TRUE(MarkOf(o.page, id).rects.empty());
    // The first mark, which the second one touches, must stay when the second is undone.
    EXPECT_EQ(m->GetAll(nullptr, 0), 1);
    ASSERT_EQ(added->Redo(o.page), TOV_DONE);
    EXPECT_EQ(MarkOf(o.page, id), before);
    // Saved after the redo, so the file holds both marks and the reopened page must list the
    // second under the same id.
    ASSERT_EQ(o.doc->Save(nullptr), 1);
  }
  // After a save and a reopen: undo and redo once more.
  Opened o(path);
  ASSERT_NE(o.page, nullptr);
  EXPECT_EQ(MarkOf(o.page, id), before);
  ASSERT_EQ(added->Undo(o.page), TOV_DONE);
  EXPECT_TRUE(MarkOf(o.page, id).rects.empty());
  ASSERT_EQ(added->Redo(o.page), TOV_DONE);
  EXPECT_EQ(MarkOf(o.page, id), before);
  added->Release();
}

// The change here is a removal, so its directions are reversed: Undo puts the stroke back and Redo
// takes it away again.
TEST(TrackedChange, ARemovedStrokeComesBackWithItsIdAndRecord) {
  tovtest::TempDir dir;
  const std::string path = dir.File("text.pdf");
  tovtest::WriteFile(path, Text());
  Opened o(path);
  ASSERT_NE(o.page, nullptr);
  ITovAnnotManager* m = o.page->GetAnnotManager();
  const TovPoint stroke[] = {{20, 120}, {200, 130}, {380, 110}};
  ITovInkAnnot* ink = m->AddInk(stroke, 3, nullptr, 2.5f);
  ASSERT_NE(ink, nullptr);
  const uint64_t id = m->GetId(ink);
  // The first call, without a buffer, gives the size in bytes; the second fills the words. The
  // record is taken before the removal so that there is something to compare the restored stroke
  // with.
  std::vector<uint32_t> record(static_cast<size_t>(ink->Serialize(nullptr, 0)) / 4);
  ink->Serialize(record.data(), static_cast<uint32_t>(record.size() * 4));
  ITovNoteChange* removed = nullptr;
  ASSERT_EQ(TovGetNotebook()->RemoveTracked(o.page, ink, &removed), TOV_DONE);
  EXPECT_EQ(m->GetAll(nullptr, 0), 0);
  ASSERT_EQ(removed->Undo(o.page), TOV_DONE);
  ITovAnnot* back = m->FindById(id);
  ASSERT_NE(back, nullptr);
  std::vector<uint32_t> again(record.size());
  ASSERT_EQ(back->Serialize(again.data(), static_cast<uint32_t>(again.size() * 4)),
            static_cast<int32_t>(record.size() * 4));
  EXPECT_EQ(again, record);
  back->Release();
  ASSERT_EQ(removed->Redo(o.page), TOV_DONE);
  EXPECT_EQ(m->GetAll(nullptr, 0), 0);
  removed->Release();
  // Refused: no out, not listed, not a page.
  ITovNoteChange* none = nullptr;
  EXPECT_EQ(TovGetNotebook()->TrackAdded(o.page, nullptr, &none), TOV_E_INVALIDARG);
  EXPECT_EQ(TovGetNotebook()->TrackAdded(nullptr, nullptr, &none), TOV_E_INVALIDARG);
  EXPECT_EQ(TovGetNotebook()->RemoveTracked(o.page, nullptr, nullptr), TOV_E_INVALIDARG);
  // The refused calls must leave the out pointer null, so a caller has nothing to release after an
  // error.
  EXPECT_EQ(none, nullptr);
}

}  // namespace
