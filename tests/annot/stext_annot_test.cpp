// SPDX-License-Identifier: AGPL-3.0-or-later
// Text-markup annotations: quad merging, writing and loading quad points,
// colours, records, and the manager's text-markup paths.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "annot/annot_record.h"
#include "annot/cpdf_stext_annot.h"
#include "object/holders.h"
#include "tests/annot/annot_fixture.h"
#include "text/cpdf_stext_quads_list.h"

namespace {

using annottest::Docs;
using annottest::PageRef;

// The downcast is unchecked, so pass only an annotation that AsStext() accepts as text markup. The
// tests need the concrete class to read the stored colour, its component count and the width.
CpdfStextAnnot* Mark(ITovAnnot* a) { return static_cast<CpdfStextAnnot*>(a->AsStext()); }

// One reference to a quad list, released at the end of the scope.
class QuadsRef {
 public:
  // Takes over the reference the caller already holds and adds none, so it fits a pointer fresh
  // from Create(). Wrapping a list that someone else also releases would drop one reference too
  // many.
  explicit QuadsRef(CpdfStextQuadsList* list) : list_(list) {}
  // The source is left with null, which its destructor skips, so the reference is released once
  // however often the wrapper is moved.
  QuadsRef(QuadsRef&& other) noexcept : list_(std::exchange(other.list_, nullptr)) {}
  // A copy would hold the same pointer without a reference of its own, and the list would then be
  // released twice.
  QuadsRef(const QuadsRef&) = delete;
  ~QuadsRef() {
    if (list_ != nullptr) list_->Release();
  }
  // The pointer is borrowed: it stays covered by this reference only while the wrapper lives, and
  // is null after a move.
  CpdfStextQuadsList* Get() const { return list_; }

 private:
  CpdfStextQuadsList* list_;
};

// Appends the rectangles in the order given, which is the order the merge cases rely on. An empty
// vector gives a valid list with no rectangles, which is not the same input as a null list.
QuadsRef Quads(const std::vector<StextRect>& rects) {
  QuadsRef list(CpdfStextQuadsList::Create());
  for (const StextRect& r : rects) list.Get()->Append(r);
  return list;
}

// Copies the rectangles out through the list interface and does not release the list. The vector
// gets its full size first because GetRect writes straight into its elements.
std::vector<StextRect> RectsOf(ITovStextQuadList* list) {
  std::vector<StextRect> rects(static_cast<size_t>(list->GetCount()));
  for (int32_t i = 0; i < list->GetCount(); ++i) list->GetRect(i, &rects[static_cast<size_t>(i)]);
  return rects;
}

// For coordinates that have been through the PDF and back: y is flipped against the page height on
// the way (792 - 692 = 100), so float rounding may leave a tiny difference and exact equality
// would be too strict.
void ExpectRectNear(const StextRect& a, const StextRect& b) {
  EXPECT_NEAR(a.left, b.left, 1e-3);
  EXPECT_NEAR(a.right, b.right, 1e-3);
  EXPECT_NEAR(a.top, b.top, 1e-3);
  EXPECT_NEAR(a.bottom, b.bottom, 1e-3);
}

// --- merging -----------------------------------------------------------------

struct MergeCase {
  const char* name;
  std::vector<StextRect> rects;  // left, right, top, bottom
  std::vector<StextRect> quads;  // the merged quads as rectangles
};

// Built once on first use and shared by two tests, one calling the merge directly and one going
// through a page. Words join while the gap is small: 45 - 40 = 5 and 59.5 - 40 = 19.5 join, 65 -
// 40 = 25 does not. A joined quad keeps the top and bottom of its first rectangle, so a word at
// 101 to 113 leaves 100 to 112, and takes the right edge of its last one, even when that is
// further left.
const std::vector<MergeCase>& MergeCases() {
  static const std::vector<MergeCase> cases = {
      {"one line of three words",
       {{10, 40, 100, 112}, {45, 80, 100, 112}, {85, 130, 101, 113}},
       {{10, 130, 100, 112}}},
      {"a gap of 25 on one line", {{10, 40, 100, 112}, {65, 90, 100, 112}},
       {{10, 40, 100, 112}, {65, 90, 100, 112}}},
      {"two lines", {{10, 200, 100, 112}, {10, 150, 114, 126}},
       {{10, 200, 100, 112}, {10, 150, 114, 126}}},
      {"starting left of the right edge: the edge moves left", {{10, 200, 100, 112}, {50, 60, 101, 113}},
       {{10, 60, 100, 112}}},
      {"a gap just below 20", {{10, 40, 100, 112}, {59.5f, 90, 100, 112}}, {{10, 90, 100, 112}}},
      {"a top 5 away is another line", {{10, 40, 100, 112}, {45, 90, 105, 117}},
       {{10, 40, 100, 112}, {45, 90, 105, 117}}},
  };
  return cases;
}

TEST(MergeIntoQuads, LinesOfRectanglesBecomeQuads) {
  for (const MergeCase& c : MergeCases()) {
    SCOPED_TRACE(c.name);
    // One slot more than there are inputs. No case expects more quads than rectangles, so the
    // capacity passed below does not limit the result.
    std::vector<fz_quad> out(c.rects.size() + 1);
    const int32_t made = MergeIntoQuads(c.rects.data(), static_cast<int32_t>(c.rects.size()),
                                        out.data(), static_cast<int32_t>(out.size()));
    // Must stop the test on a mismatch, because the loop below indexes both the output and the
    // expected quads up to this count.
    ASSERT_EQ(made, static_cast<int32_t>(c.quads.size()));
    for (int32_t i = 0; i < made; ++i) {
      const fz_quad& q = out[static_cast<size_t>(i)];
      const StextRect& r = c.quads[static_cast<size_t>(i)];
      // Exact comparison is right here: the expected corners are input coordinates carried over
      // unchanged, with no page conversion in between.
      EXPECT_EQ(q.ul.x, r.left);
      EXPECT_EQ(q.ll.x, r.left);
      EXPECT_EQ(q.ur.x, r.right);
      EXPECT_EQ(q.lr.x, r.right);
      EXPECT_EQ(q.ul.y, r.top);
      EXPECT_EQ(q.ur.y, r.top);
      EXPECT_EQ(q.ll.y, r.bottom);
      EXPECT_EQ(q.lr.y, r.bottom);
    }
  }
}

class StextAnnot : public ::testing::Test {
 protected:
  // As a fixture member it outlives the locals of each test body, so page references and quad
  // lists are gone before the documents are.
  Docs docs_;
};

TEST_F(StextAnnot, WrittenQuadsReadBackOneRectanglePerQuad) {
  CpdfDocument* doc = docs_.OpenBytes(annottest::BlankPdf());
  PageRef page(doc->LoadPage(0));
  for (const MergeCase& c : MergeCases()) {
    SCOPED_TRACE(c.name);
    QuadsRef quads = Quads(c.rects);
    // The marks of all cases pile up on the same page, so each check reads the mark just returned,
    // not the page's list. Marks returned by the Add calls are not released in these tests, unlike
    // the result of FindById.
    ITovStextAnnot* mark = page.manager()->AddUnderline(quads.Get(), nullptr, 3);
    ASSERT_NE(mark, nullptr);
    const std::vector<StextRect> loaded = RectsOf(mark->GetQuadList());
    ASSERT_EQ(loaded.size(), c.quads.size());
    for (size_t i = 0; i < loaded.size(); ++i) ExpectRectNear(loaded[i], c.quads[i]);
  }
}

// --- the three kinds and their colours ----------------------------------------

TEST_F(StextAnnot, KindsColoursAndDefaults) {
  CpdfDocument* doc = docs_.OpenBytes(annottest::BlankPdf());
  PageRef page(doc->LoadPage(0));
  ITovAnnotManager* m = page.manager();
  QuadsRef quads = Quads({{10, 130, 100, 112}});

  // Without a colour array the count is not used: 0 is accepted and the mark still gets three
  // components, the highlight default of 255, 229, 0 scaled to the range 0 to 1.
  ITovStextAnnot* highlight = m->AddHighlight(quads.Get(), nullptr, 0);
  ASSERT_NE(highlight, nullptr);
  EXPECT_EQ(highlight->GetType(), TOV_ANNOT_HIGHLIGHT);
  EXPECT_STREQ(highlight->GetTypeName(), "underline");
  EXPECT_EQ(highlight->AsStext(), highlight);
  EXPECT_EQ(highlight->AsInk(), nullptr);
  EXPECT_EQ(Mark(highlight)->ColourCount(), 3);
  EXPECT_FLOAT_EQ(Mark(highlight)->Colour()[0], 1.0f);
  EXPECT_FLOAT_EQ(Mark(highlight)->Colour()[1], 229 / 255.0f);
  EXPECT_FLOAT_EQ(Mark(highlight)->Colour()[2], 0.0f);
  EXPECT_EQ(Mark(highlight)->Width(), 1.0f);  // no border in the PDF: the engine's 1

  ITovStextAnnot* strike = m->AddStrikeOut(quads.Get(), nullptr, 3);
  ASSERT_NE(strike, nullptr);
  EXPECT_EQ(strike->GetType(), TOV_ANNOT_STRIKEOUT);
  EXPECT_STREQ(strike->GetTypeName(), "underline");
  EXPECT_EQ(Mark(strike)->Colour()[0], 0.0f);  // black without a colour

  // Components are given as 0 to 255 and stored divided by 255, so the last one, 51, reads back as
  // 0.2.
  const int32_t cmyk[] = {0, 255, 255, 51};
  ITovStextAnnot* underline = m->AddUnderline(quads.Get(), cmyk, 4);
  ASSERT_NE(underline, nullptr);
  EXPECT_EQ(underline->GetType(), TOV_ANNOT_UNDERLINE);
  EXPECT_EQ(Mark(underline)->ColourCount(), 4);
  EXPECT_FLOAT_EQ(Mark(underline)->Colour()[3], 0.2f);

  const int32_t grey[] = {128};  // one integer only: nothing beyond it is read
  ITovStextAnnot* greyMark = m->AddUnderline(quads.Get(), grey, 1);
  ASSERT_NE(greyMark, nullptr);
  EXPECT_EQ(Mark(greyMark)->ColourCount(), 1);
  EXPECT_FLOAT_EQ(Mark(greyMark)->Colour()[0], 128 / 255.0f);

  // The subtypes come in the order of the four calls above, one annotation for each call.
  EXPECT_EQ(annottest::EngineAnnotSubtypes(page.get()),
            (std::vector<std::string>{"Highlight", "StrikeOut", "Underline", "Underline"}));
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(StextAnnot, RefusedMarksLeaveEverythingAsItWas) {
  CpdfDocument* doc = docs_.OpenBytes(annottest::BlankPdf());
  PageRef page(doc->LoadPage(0));
  ITovAnnotManager* m = page.manager();
  QuadsRef empty = Quads({});
  QuadsRef quads = Quads({{10, 130, 100, 112}});
  // A single coordinate that is not a number is enough to have the whole mark refused.
  QuadsRef notFinite = Quads({{10, NAN, 100, 112}});
  const int32_t rgb[] = {10, 20, 30};
  EXPECT_EQ(m->AddHighlight(empty.Get(), nullptr, 3), nullptr);
  EXPECT_EQ(m->AddHighlight(nullptr, nullptr, 3), nullptr);
  EXPECT_EQ(m->AddUnderline(quads.Get(), rgb, 2), nullptr);
  // The array holds three integers, so a count of 5 has to be rejected before any component is
  // read.
  EXPECT_EQ(m->AddStrikeOut(quads.Get(), rgb, 5), nullptr);
  EXPECT_EQ(m->AddStrikeOut(quads.Get(), rgb, -1), nullptr);
  EXPECT_EQ(m->AddUnderline(notFinite.Get(), rgb, 3), nullptr);
  // Refusal has to come before the first write: the document is not marked as changed, the manager
  // lists nothing and the page has no annotation entry left behind.
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(m->GetAll(nullptr, 0), 0);
  EXPECT_EQ(annottest::PageAnnotsLength(page.get()), 0);
}

// --- loading ---------------------------------------------------------------------

TEST_F(StextAnnot, LoadingQuadPointsAndOtherAnnotationsStayUntouched) {
  // Page height 792: PDF y 692 is page-space y 100.
  const std::string highlight =
      "<< /Type /Annot /Subtype /Highlight /Rect [10 680 130 692] /C [0 1 0] "
      "/QuadPoints [10 692 130 692 10 680 130 680 999] >>";
  // The circle is put first on the page, so the highlight is the manager's first entry but not the
  // page's. The manager counts only the highlight.
  const std::string circle =
      "<< /Type /Annot /Subtype /Circle /Rect [200 200 300 300] /C [1 0 0] /NM (keep-me) >>";
  std::string path;
  CpdfDocument* doc = docs_.OpenBytes(annottest::PdfWithAnnots({circle, highlight}), &path);
  {
    // The page reference and the quad list end with this block, before the document is closed and
    // its file opened again.
    PageRef page(doc->LoadPage(0));
    ASSERT_EQ(page.manager()->GetAll(nullptr, 0), 1);
    ITovAnnot* mark = tovtest::ListedAnnots(page.get())[0];
    EXPECT_EQ(mark->GetType(), TOV_ANNOT_HIGHLIGHT);
    const std::vector<StextRect> rects = RectsOf(Mark(mark)->GetQuadList());
    ASSERT_EQ(rects.size(), 1u);  // nine numbers: one quad, the ninth ignored
    ExpectRectNear(rects[0], StextRect{10, 130, 100, 112});
    EXPECT_EQ(Mark(mark)->Colour()[1], 1.0f);

    // A change elsewhere on the page and a save: the circle is still there.
    QuadsRef quads = Quads({{10, 130, 300, 312}});
    ASSERT_NE(page.manager()->AddUnderline(quads.Get(), nullptr, 3), nullptr);
    // Saving with a null path writes back to the file the document was opened from, which is why
    // the same path is reopened below.
    ASSERT_EQ(doc->Save(nullptr), 1);
  }
  docs_.Close(doc);
  CpdfDocument* again = docs_.OpenPath(path);
  PageRef page(again->LoadPage(0));
  EXPECT_EQ(annottest::EngineAnnotSubtypes(page.get()),
            (std::vector<std::string>{"Circle", "Highlight", "Underline"}));
  // Two of the three annotations: the circle is in the file but stays out of the manager's list.
  EXPECT_EQ(page.manager()->GetAll(nullptr, 0), 2);
  // Looks in the raw bytes for the circle's name string, to show that its dictionary kept its
  // content and not just its subtype.
  const std::string bytes = tovtest::ReadFile(path);
  EXPECT_NE(bytes.find("(keep-me)"), std::string::npos);
}

// --- records -----------------------------------------------------------------------

TEST_F(StextAnnot, RecordCarriesColourPointsAndKind) {
  CpdfDocument* doc = docs_.OpenBytes(annottest::BlankPdf());
  PageRef page(doc->LoadPage(0));
  QuadsRef quads = Quads({{10, 130, 100, 112}});
  const int32_t colour[] = {255, 128, 0};
  ITovStextAnnot* mark = page.manager()->AddHighlight(quads.Get(), colour, 3);
  ASSERT_NE(mark, nullptr);
  // A null buffer asks for the size needed: 12 words of 4 bytes, 48 in all.
  EXPECT_EQ(mark->Serialize(nullptr, 0), 48);
  uint32_t record[12];
  // The fill pattern makes a write visible: after the call with 47 bytes, one too few, the first
  // word must still hold it.
  std::fill(record, record + 12, 0xCDCDCDCDu);
  EXPECT_EQ(mark->Serialize(record, 47), -1);
  EXPECT_EQ(record[0], 0xCDCDCDCDu);
  ASSERT_EQ(mark->Serialize(record, 48), 48);
  EXPECT_EQ(record[0], TOV_RECORD_STEXT);
  EXPECT_EQ(record[1], 12u);
  EXPECT_EQ(record[2], 1u);
  // 255, 128, 0 and the fourth stored component: the starting 1.0 -> 255.
  EXPECT_EQ(record[3] & 0xFF, 255u);
  EXPECT_EQ((record[3] >> 8) & 0xFF, 128u);
  EXPECT_EQ((record[3] >> 16) & 0xFF, 0u);
  EXPECT_EQ(record[3] >> 24, 255u);
  EXPECT_EQ(record[4], 3u);
  EXPECT_EQ(record[5], 1u);
  float p[4];
  // The points are stored as raw float bits in words 6 to 9, so they are copied out, not converted
  // from integers.
  std::memcpy(p, &record[6], sizeof p);
  EXPECT_NEAR(p[0], 10.0f, 1e-3);
  // Both points lie at half the height of the rectangle, (100 + 112) / 2 = 106, and run from its
  // left edge at 10 to its right edge at 130.
  EXPECT_NEAR(p[1], 106.0f, 1e-3);
  EXPECT_NEAR(p[2], 130.0f, 1e-3);
  EXPECT_NEAR(p[3], 106.0f, 1e-3);
  EXPECT_EQ(record[10], static_cast<uint32_t>(TOV_ANNOT_HIGHLIGHT));
  EXPECT_EQ(record[11], TOV_RECORD_STEXT);

  // Ids: the rectangle count and the rectangles' checksum.
  const uint64_t id = page.manager()->GetId(mark);
  EXPECT_EQ(id >> 56, 4u);
  EXPECT_EQ((id >> 24) & 0xFFFF, 1u);
  // The low 24 bits hold left plus top, rounded: 10 + 100 + 0.49999 gives 110 after floor.
  EXPECT_EQ(id & 0xFFFFFF, static_cast<uint64_t>(std::floor(10.0f + 100.0f + 0.49999f)));
  ITovAnnot* found = page.manager()->FindById(id);
  EXPECT_EQ(found, mark);
  // FindById hands out a reference of its own, even though it returns the same object as the Add
  // call, so the caller must release it.
  found->Release();
}

// Builds the same 12 words that Serialize is checked for above, with the tag at both ends and the
// length in words second. Kind and points go in unchecked, so the tests can also make invalid
// records.
std::vector<uint32_t> StextRecord(uint32_t colourWord, uint32_t count, TovPoint a, TovPoint b,
                                  uint32_t type) {
  return {TOV_RECORD_STEXT, 12, 1, colourWord, count, 1,
          annottest::FloatBits(a.x), annottest::FloatBits(a.y), annottest::FloatBits(b.x),
          annottest::FloatBits(b.y), type, TOV_RECORD_STEXT};
}

TEST(DecodeStextRecord, ColourPointsAndKind) {
  // The first component sits in the lowest byte: 0xAA3366FF gives 0xFF, 0x66, 0x33, and 0xAA as a
  // fourth component only when the count is 4.
  const std::vector<uint32_t> rgb = StextRecord(0xAA3366FFu, 3, {10, 106}, {130, 106}, 2);
  StextRecordRequest r;
  ASSERT_TRUE(DecodeStextRecord(rgb.data(), 48, &r));
  EXPECT_EQ(r.colour[0], 0xFF);
  EXPECT_EQ(r.colour[1], 0x66);
  EXPECT_EQ(r.colour[2], 0x33);
  EXPECT_EQ(r.colour[3], 255);  // fewer than 4 components: not read from the word
  EXPECT_EQ(r.colourCount, 3);
  EXPECT_EQ(r.start.x, 10.0f);
  EXPECT_EQ(r.end.y, 106.0f);
  EXPECT_EQ(r.typeCode, TOV_ANNOT_UNDERLINE);

  const std::vector<uint32_t> cmyk = StextRecord(0xAA3366FFu, 4, {10, 106}, {130, 106}, 4);
  ASSERT_TRUE(DecodeStextRecord(cmyk.data(), 48, &r));
  EXPECT_EQ(r.colour[3], 0xAA);

  struct Bad {
    const char* name;
    std::vector<uint32_t> record;
    int64_t size;
  };
  std::vector<uint32_t> shortLength = rgb;
  shortLength[1] = 11;
  // The tag is also put where an 11-word record would end, so the record is refused for its length
  // and not for a missing end tag.
  shortLength[10] = TOV_RECORD_STEXT;
  std::vector<uint32_t> wrongEnd = rgb;
  wrongEnd[11] = 0;
  // Each entry spoils one thing in a record that is otherwise well formed. The sizes are in bytes:
  // 44 is one word short of the stated length, and 7 does not cover the first two words, tag and
  // length.
  const std::vector<Bad> bad = {
      {"kind 1 (ink) in a text record", StextRecord(0, 3, {1, 1}, {2, 2}, 1), 48},
      {"kind 9", StextRecord(0, 3, {1, 1}, {2, 2}, 9), 48},
      {"a point not finite", StextRecord(0, 3, {NAN, 1}, {2, 2}, 2), 48},
      {"length 11", shortLength, 48},
      {"last word not the tag", wrongEnd, 48},
      {"buffer shorter than the length", rgb, 44},
      {"buffer shorter than a header", rgb, 7},
  };
  for (const Bad& b : bad) EXPECT_FALSE(DecodeStextRecord(b.record.data(), b.size, &r)) << b.name;
}

TEST_F(StextAnnot, TextRecordNeedsTheStructuredTextOfThePage) {
  // Recreating a text mark selects the text between the record's points on
  // the page's structured text; the record's envelope is checked first.
  CpdfDocument* doc = docs_.OpenBytes(annottest::BlankPdf());
  PageRef page(doc->LoadPage(0));
  std::vector<uint32_t> record = StextRecord(0x0000FFFFu, 3, {10, 106}, {130, 106}, 4);
  // Created only to learn whether this build offers structured text. Both branches expect no mark,
  // for different reasons.
  ITovStructuredTextPage* text = page->CreateStructuredTextPage();
  ITovAnnot* made = page.manager()->CreateFromRecord(record.data(), 48);
  if (text == nullptr) {
    EXPECT_EQ(made, nullptr);  // no structured text on this build: nothing selected
  } else {
    text->Release();
    EXPECT_EQ(made, nullptr);  // a blank page: no text between the points
  }
  // Now the end tag is broken too, and the next call passes only 4 bytes, less than the tag and
  // length words need. Neither attempt may change the document.
  record[11] = 0;
  EXPECT_EQ(page.manager()->CreateFromRecord(record.data(), 48), nullptr);
  EXPECT_EQ(page.manager()->CreateFromRecord(record.data(), 4), nullptr);
  EXPECT_FALSE(doc->IsModified());
}

}  // namespace
