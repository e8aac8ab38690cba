// SPDX-License-Identifier: AGPL-3.0-or-later
// Text marks made from selections, serialized, recreated from their records
// and saved, through the host interface alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/poppler.h"
#include "tests/support/held.h"
#include "tovpdf/tovpdf.h"

using tovtest::U16;
using tovtest::U8;

namespace {

using tovtest::Held;

// Two lines of Helvetica 20 at baselines 100 and 140 (page space, y down).
std::string TwoLines() {
  tovtest::DocSpec spec;
  tovtest::PageSpec page;
  page.content = tovtest::TextLine(72, 100, 792, 20, "The quick brown fox") +
                 tovtest::TextLine(72, 140, 792, 20, "jumps over the lazy dog");
  // Both pages carry the same content, so a record made on the first page finds equal text on the
  // second.
  spec.pages = {page, page};
  return tovtest::MakePdf(spec);
}

// StextRect takes left, right, top, bottom, so a and b go in as the two end points of a selection,
// not as the corners of a box. For a mark over two lines the copy runs from a to the end of its
// line and on to b.
std::string TextUnder(ITovPage* page, ITovStextQuadList* quads) {
  TovPoint a{}, b{};
  quads->GetStartPoint(&a);
  quads->GetEndPoint(&b);
  const StextRect r{a.x, b.x, a.y, b.y};
  // Zeroed, so a copy that writes nothing reads as an empty string; the two lines together need
  // well under 256 units.
  tovchar_t buf[256] = {};
  page->CopySelectionText(&r, buf, 256);
  return U8(buf);
}

class MarkupRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("lines.pdf");
    tovtest::WriteFile(path_, TwoLines());
    ASSERT_EQ(TovGetModule()->OpenDocument(U16(path_).c_str(), &doc_), TOV_OK);
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, when doc_ may still be null.
    if (doc_ != nullptr) doc_->Release();
  }
  // Selects from a to b on the page and returns the quad list (one reference).
  ITovStextQuadList* Select(ITovPage* page, TovPoint a, TovPoint b) {
    // The structured text page is let go on return while the quad list lives on; the caller takes
    // over the list's reference, here by putting it in a Held.
    Held<ITovStructuredTextPage> text(page->CreateStructuredTextPage());
    EXPECT_NE(text.p, nullptr);
    ITovStextQuadList* quads = nullptr;
    EXPECT_EQ(text->SelectText(&a, &b, &quads, nullptr, 0), 1);
    return quads;
  }
  tovtest::TempDir dir_;
  std::string path_;
  ITovDocument* doc_ = nullptr;
};

TEST_F(MarkupRecords, EachKindRecreatedOnAFreshPageCoversTheSameText) {
  // Pointers to the three Add methods let one loop body check all kinds; the methods share a
  // signature.
  const struct {
    const char* name;
    int32_t type;
    ITovStextAnnot* (ITovAnnotManager::*add)(ITovStextQuadList*, const int32_t*, int32_t);
  } kinds[] = {{"highlight", TOV_ANNOT_HIGHLIGHT, &ITovAnnotManager::AddHighlight},
               {"underline", TOV_ANNOT_UNDERLINE, &ITovAnnotManager::AddUnderline},
               {"strike-out", TOV_ANNOT_STRIKEOUT, &ITovAnnotManager::AddStrikeOut}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // Twelve 32-bit words are the 48 bytes of a record.
    std::vector<uint32_t> record(12);
    std::string marked;
    {
      // This page and its quads are gone before the record is read back, so the copy below comes
      // from the 48 bytes and a page loaded anew.
      Held<ITovPage> page(doc_->LoadPage(0));
      // From inside "quick" on the first line to inside "lazy" on the second.
      Held<ITovStextQuadList> quads(Select(page.p, {120, 92}, {250, 132}));
      ASSERT_NE(quads.p, nullptr);
      // One quadrilateral for each line the selection touches.
      ASSERT_EQ(quads->GetCount(), 2);
      const int32_t colour[] = {0, 128, 255};
      ITovStextAnnot* mark = (page->GetAnnotManager()->*kind.add)(quads.p, colour, 3);
      ASSERT_NE(mark, nullptr);
      EXPECT_EQ(mark->GetType(), kind.type);
      marked = TextUnder(page.p, mark->GetQuadList());
      EXPECT_EQ(mark->Serialize(record.data(), 48), 48);
      EXPECT_EQ(record[10], static_cast<uint32_t>(kind.type));
      // Marks stay with the document after their page is released, as the save test below relies
      // on, so this one is taken off before the fresh page is loaded.
      page->GetAnnotManager()->Remove(mark);
    }
    EXPECT_NE(marked.find("\n"), std::string::npos) << marked;

    Held<ITovPage> fresh(doc_->LoadPage(0));
    ITovAnnotManager* manager = fresh->GetAnnotManager();
    ITovAnnot* copy = manager->CreateFromRecord(record.data(), 48);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetType(), kind.type);
    ASSERT_NE(copy->AsStext(), nullptr);
    EXPECT_EQ(TextUnder(fresh.p, copy->AsStext()->GetQuadList()), marked);
    // Its colour went through the record's bytes.
    std::vector<uint32_t> again(12);
    copy->Serialize(again.data(), 48);
    // Red sits in the lowest byte: 0, 128, 255 gives 0x00, then 0x80, then 0xFF, read as 0xFF8000.
    // The mask leaves the top byte out of the comparison.
    EXPECT_EQ(again[3] & 0xFFFFFF, 0xFF8000u);
    manager->Remove(copy);
  }
}

TEST_F(MarkupRecords, RecordOnAnotherPageWithTheSameTextMarksItThere) {
  std::vector<uint32_t> record(12);
  uint64_t id0 = 0;
  {
    Held<ITovPage> page(doc_->LoadPage(0));
    Held<ITovStextQuadList> quads(Select(page.p, {72, 92}, {200, 92}));
    // A null colour is accepted even with a count of 3.
    ITovStextAnnot* mark = page->GetAnnotManager()->AddHighlight(quads.p, nullptr, 3);
    ASSERT_NE(mark, nullptr);
    id0 = page->GetAnnotManager()->GetId(mark);
    mark->Serialize(record.data(), 48);
  }
  Held<ITovPage> other(doc_->LoadPage(1));
  ITovAnnot* copy = other->GetAnnotManager()->CreateFromRecord(record.data(), 48);
  ASSERT_NE(copy, nullptr);
  const uint64_t id1 = other->GetAnnotManager()->GetId(copy);
  // Same type, count and content; only the page field differs.
  EXPECT_EQ(id0 & ~(0xFFFFull << 40), id1 & ~(0xFFFFull << 40));
  // Bits 40 to 55 hold the page index from 0, so the second page gives 1; the comparison above
  // clears the same sixteen bits on both sides.
  EXPECT_EQ((id1 >> 40) & 0xFFFF, 1u);
}

TEST_F(MarkupRecords, MarksSurviveASaveAndShowInPoppler) {
  uint64_t id = 0;
  {
    Held<ITovPage> page(doc_->LoadPage(0));
    Held<ITovStextQuadList> quads(Select(page.p, {72, 132}, {330, 132}));
    const int32_t green[] = {0, 200, 0};
    ITovStextAnnot* mark = page->GetAnnotManager()->AddHighlight(quads.p, green, 3);
    ASSERT_NE(mark, nullptr);
    id = page->GetAnnotManager()->GetId(mark);
  }
  ASSERT_EQ(doc_->Save(nullptr), 1);
  doc_->Release();
  // Cleared at once, so TearDown does not release the old document again if the reopen fails
  // without setting doc_.
  doc_ = nullptr;
  ASSERT_EQ(TovGetModule()->OpenDocument(U16(path_).c_str(), &doc_), TOV_OK);
  {
    Held<ITovPage> page(doc_->LoadPage(0));
    Held<ITovAnnot> found(page->GetAnnotManager()->FindById(id));
    ASSERT_NE(found.p, nullptr);
    EXPECT_EQ(found->GetType(), TOV_ANNOT_HIGHLIGHT);
  }
  // Poppler draws the highlight's appearance: green under the second line.
  const tovtest::RgbImage image = tovtest::RenderWithPoppler(path_, 0);
  ASSERT_TRUE(image.ok());
  EXPECT_GT(image.Count(80, 122, 300, 142, 0, 200, 0, 70), 200);
  // qpdf exits with 0 only when it finds neither errors nor warnings, so the saved file must pass
  // without either.
  EXPECT_EQ(std::system(("qpdf --check '" + path_ + "' >/dev/null 2>&1").c_str()), 0);
}

}  // namespace
