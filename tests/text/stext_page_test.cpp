// SPDX-License-Identifier: AGPL-3.0-or-later
// The structured-text page: selections, copies, the encoding of copied text,
// buffers that are too small, the marks that a selection touches and the
// widening over them, and pages whose contents are damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/cpdf_document.h"
#include "object/holders.h"
#include "module/tovpdf_module.h"
#include "page/cpdf_page.h"
#include "tests/support/files.h"
#include "tests/support/open_pdf.h"
#include "tests/support/page_annots.h"
#include "tests/support/pdf_builder.h"
#include "tests/text/fake_marks.h"
#include "text/cpdf_stext_page.h"

namespace {

using tovtest::MarkSpec;
using U16 = std::u16string;

constexpr double kPageHeight = 792;

// Line 0 "Hello brave new world" (baseline 100) and line 1 "Second line of
// text" (baseline 130), Helvetica 12 at x = 72. A line's boxes run from
// 87.1 to 103.6 (line 1: 117.1 to 133.6); a y of baseline - 4 is inside.
// Character edges on line 0: "Hello " 72 to 102.67, "brave" 102.67 to 132.68,
// " " to 136.02, "new" to 158.03, " " to 161.36, "world" to 190.03.
std::string TwoLines() {
  return tovtest::TextLine(72, 100, kPageHeight, 12, "Hello brave new world") +
         tovtest::TextLine(72, 130, kPageHeight, 12, "Second line of text");
}

int32_t Refs(IBaseObject* object) {
  const int32_t now = object->AddRef();
  object->Release();
  return now - 1;
}

std::vector<StextRect> RectsOf(ITovStextQuadList* list) {
  std::vector<StextRect> out;
  for (int32_t i = 0; i < list->GetCount(); ++i) out.push_back(*list->GetRectPtr(i));
  return out;
}

class StextPage : public ::testing::Test {
 protected:
  void TearDown() override {
    for (IBaseObject* o : held_) o->Release();
    for (auto it = docs_.rbegin(); it != docs_.rend(); ++it) (*it)->Release();
  }

  CpdfDocument* Open(const tovtest::DocSpec& spec) {
    ITovDocument* doc = tovtest::OpenPdfBytes(CTovpdfModule::Instance(), dir_,
                                              "doc" + std::to_string(docs_.size()) + ".pdf", tovtest::MakePdf(spec));
    docs_.push_back(doc);
    return static_cast<CpdfDocument*>(doc);
  }
  // Page `index` of a new document, released by the fixture (before the
  // document); the marks of `marks` installed.
  CpdfPage* Page(const tovtest::DocSpec& spec, int index = 0,
                 const std::vector<MarkSpec>& marks = {}) {
    CpdfDocument* doc = Open(spec);
    CpdfPage* page = static_cast<CpdfPage*>(doc->LoadPage(index));
    EXPECT_NE(page, nullptr);
    if (page == nullptr) return nullptr;
    tovtest::InstallMarks(page, marks);
    // Pages go after what was made from them: held_ is released in order
    // and pages are added first.
    held_.insert(held_.begin(), page);
    return page;
  }
  CpdfStextPage* Text(CpdfPage* page) {
    ITovStructuredTextPage* text = page->CreateStructuredTextPage();
    EXPECT_NE(text, nullptr);
    if (text != nullptr) Hold(text);
    return static_cast<CpdfStextPage*>(text);
  }
  CpdfStextPage* TextOf(const std::string& content) {
    tovtest::DocSpec spec;
    spec.pages.resize(1);
    spec.pages[0].content = content;
    return Text(Page(spec));
  }
  template <class T>
  T* Hold(T* object) {
    if (object != nullptr) held_.push_back(object);
    return object;
  }

  // The text between two points, read back through CopyText with a buffer of
  // exactly the size it asks for.
  static U16 Copy(ITovStructuredTextPage* text, const StextRect& r) {
    const int32_t n = text->CopyText(&r, nullptr, 0);
    std::vector<tovchar_t> buffer(static_cast<size_t>(n) + 1, 0x7777);
    EXPECT_EQ(text->CopyText(&r, buffer.data(), n + 1), n);
    return U16(buffer.data());
  }
  static U16 CopyFromPage(ITovPage* page, const StextRect& r) {
    std::vector<tovchar_t> buffer(4096, 0x7777);
    EXPECT_EQ(page->CopySelectionText(&r, buffer.data(), 4096), 1);
    return U16(buffer.data());
  }

  tovtest::TempDir dir_;
  std::vector<ITovDocument*> docs_;
  std::vector<IBaseObject*> held_;
};

// --- selecting and copying ---------------------------------------------------

TEST_F(StextPage, ASelectionAcrossOneLineGivesItsBoxesAndItsText) {
  CpdfStextPage* text = TextOf(TwoLines());
  const TovPoint a{103, 96}, b{133.5, 96};  // just inside "brave" and just after it
  ITovStextQuadList* quads = nullptr;
  ITovAnnotList* annots = nullptr;
  ASSERT_EQ(text->SelectText(&a, &b, &quads, &annots, 0), 1);
  Hold(quads);
  Hold(annots);
  ASSERT_EQ(quads->GetCount(), 1);
  const StextRect r = *quads->GetRectPtr(0);
  EXPECT_NEAR(r.left, 102.67, 0.05);
  EXPECT_NEAR(r.right, 132.68, 0.05);
  EXPECT_GT(r.top, 85);
  EXPECT_LT(r.top, 96);
  EXPECT_GT(r.bottom, 100);
  EXPECT_LT(r.bottom, 105);
  EXPECT_EQ(annots->GetAnnotCount(), 0);
  EXPECT_EQ(annots->GetAnnot(0), nullptr);

  EXPECT_EQ(Copy(text, StextRect{103, 133.5, 96, 96}), u"brave");
  EXPECT_EQ(Copy(text, StextRect{60, 200, 96, 96}), u"Hello brave new world");
  // The start point is (left, top) whatever the order of the numbers.
  EXPECT_EQ(Copy(text, StextRect{133.5, 103, 96, 96}), u"brave");
}

TEST_F(StextPage, TwoLinesAreSeparatedByOneLineFeed) {
  CpdfStextPage* text = TextOf(TwoLines());
  const TovPoint a{60, 96}, b{175, 126};
  ITovStextQuadList* quads = nullptr;
  ASSERT_EQ(text->SelectText(&a, &b, &quads, nullptr, 0), 1);
  Hold(quads);
  ASSERT_EQ(quads->GetCount(), 2);
  EXPECT_LT(quads->GetRectPtr(0)->bottom, quads->GetRectPtr(1)->top + 1);
  EXPECT_EQ(Copy(text, StextRect{60, 175, 96, 126}), u"Hello brave new world\nSecond line of text");
}

TEST_F(StextPage, PointsOverEmptySpaceSelectNothing) {
  CpdfStextPage* text = TextOf(TwoLines());
  const TovPoint a{300, 500}, b{400, 600};
  ITovStextQuadList* quads = reinterpret_cast<ITovStextQuadList*>(0x1234);
  ITovAnnotList* annots = reinterpret_cast<ITovAnnotList*>(0x5678);
  EXPECT_EQ(text->SelectText(&a, &b, &quads, &annots, 1), 0);
  EXPECT_EQ(quads, reinterpret_cast<ITovStextQuadList*>(0x1234));
  EXPECT_EQ(annots, reinterpret_cast<ITovAnnotList*>(0x5678));

  tovchar_t buffer[8] = {'x', 'x', 0};
  const StextRect r{300, 400, 500, 600};
  EXPECT_EQ(text->CopyText(&r, buffer, 8), 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(text->CopyText(&r, nullptr, 0), 0);
}

TEST_F(StextPage, CopyTextReportsTheLengthItNeedsAndTheSameWithABuffer) {
  CpdfStextPage* text = TextOf(TwoLines());
  const StextRect r{60, 175, 96, 126};
  const int32_t n = text->CopyText(&r, nullptr, 0);
  EXPECT_EQ(n, 41);  // 21 + line feed + 19
  std::vector<tovchar_t> buffer(static_cast<size_t>(n) + 1, 0x7777);
  EXPECT_EQ(text->CopyText(&r, buffer.data(), n + 1), n);
  EXPECT_EQ(buffer[static_cast<size_t>(n)], 0);
  EXPECT_EQ(U16(buffer.data()).size(), static_cast<size_t>(n));
}

TEST_F(StextPage, ThePageCopiesTheSameTextStraightFromItsContents) {
  tovtest::DocSpec spec;
  spec.pages.resize(1);
  spec.pages[0].content = TwoLines();
  CpdfPage* page = Page(spec);
  CpdfStextPage* text = Text(page);
  for (const StextRect& r : {StextRect{103, 133.5, 96, 96}, StextRect{60, 175, 96, 126}})
    EXPECT_EQ(CopyFromPage(page, r), Copy(text, r));
  // Nothing between the points: the engine still gives a text, an empty one.
  std::vector<tovchar_t> buffer(8, 'x');
  const StextRect empty{300, 400, 500, 600};
  EXPECT_EQ(page->CopySelectionText(&empty, buffer.data(), 8), 1);
  EXPECT_EQ(buffer[0], 0);
}

TEST_F(StextPage, BadArgumentsGiveNothing) {
  tovtest::DocSpec spec;
  spec.pages.resize(1);
  spec.pages[0].content = TwoLines();
  CpdfPage* page = Page(spec);
  CpdfStextPage* text = Text(page);
  const TovPoint a{60, 96}, b{200, 96};
  ITovStextQuadList* quads = nullptr;
  EXPECT_EQ(text->SelectText(nullptr, &b, &quads, nullptr, 0), 0);
  EXPECT_EQ(text->SelectText(&a, nullptr, &quads, nullptr, 0), 0);
  EXPECT_EQ(text->SelectText(&a, &b, nullptr, nullptr, 1), 0);
  EXPECT_EQ(quads, nullptr);

  tovchar_t buffer[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(text->CopyText(nullptr, buffer, 4), 0);
  EXPECT_EQ(buffer[0], 0);
  const StextRect r{60, 200, 96, 96};
  buffer[0] = 'x';
  EXPECT_EQ(page->CopySelectionText(nullptr, buffer, 4), 0);
  EXPECT_EQ(page->CopySelectionText(&r, nullptr, 4), 0);
  EXPECT_EQ(page->CopySelectionText(&r, buffer, 0), 0);
  EXPECT_EQ(page->CopySelectionText(&r, buffer, -3), 0);
  EXPECT_EQ(buffer[0], 'x');
}

// --- what the copied text is -------------------------------------------------

// The box of the structured text's line `index` (in reading order).
fz_rect LineBox(CpdfStextPage* text, int index) {
  int i = 0;
  for (fz_stext_block* block = text->Text()->first_block; block; block = block->next) {
    if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (fz_stext_line* line = block->u.t.first_line; line; line = line->next)
      if (i++ == index) return line->bbox;
  }
  ADD_FAILURE() << "no line " << index;
  return fz_make_rect(0, 0, 0, 0);
}

// From just before line `index` to just after it, at its vertical middle.
StextRect AcrossLine(CpdfStextPage* text, int index) {
  const fz_rect box = LineBox(text, index);
  const float middle = (box.y0 + box.y1) / 2;
  return StextRect{box.x0 - 4, box.x1 + 4, middle, middle};
}

TEST_F(StextPage, CopiedTextIsThePageText) {
  struct Case {
    const char* what;
    std::string winAnsi;   // a Helvetica line when not empty
    std::u32string mapped; // else a line in the font with a ToUnicode map
    U16 expected;
  };
  const std::vector<Case> cases = {
      {"one accented letter (two bytes of UTF-8)", "\xE9", U"", u"\u00E9"},
      {"two accented letters and an ASCII letter", "\xE9\xE8" "a", U"", u"\u00E9\u00E8" "a"},
      {"a line starting with +/v", "+/v8 is plain text", U"", u"+/v8 is plain text"},
      {"a character beyond U+FFFF", "", U"clef \U0001D11E", u"clef \U0001D11E"},
      {"Cyrillic", "", U"Привет, мир", u"Привет, мир"},
      {"CJK", "", U"日本語のテキスト", u"日本語のテキスト"},
  };
  tovtest::DocSpec spec;
  spec.mappedChars = U"\U0001D11EПриветмир日本語のテキスト";
  spec.pages.resize(1);
  for (size_t i = 0; i < cases.size(); ++i) {
    // 60 points apart: a point beside one line is nearest to that line.
    const double baseline = 100 + 60.0 * static_cast<double>(i);
    spec.pages[0].content +=
        cases[i].mapped.empty()
            ? tovtest::TextLine(72, baseline, kPageHeight, 12, cases[i].winAnsi)
            : tovtest::MappedTextLine(72, baseline, kPageHeight, 12, cases[i].mapped, spec.mappedChars);
  }
  CpdfPage* page = Page(spec);
  CpdfStextPage* text = Text(page);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const StextRect r = AcrossLine(text, static_cast<int>(i));
    EXPECT_EQ(Copy(text, r), cases[i].expected);
    EXPECT_EQ(CopyFromPage(page, r), cases[i].expected);
    const TovPoint a{r.left, r.top}, b{r.right, r.bottom};
    ITovStextQuadList* quads = nullptr;
    ASSERT_EQ(text->SelectText(&a, &b, &quads, nullptr, 0), 1);
    EXPECT_EQ(Hold(quads)->GetCount(), 1);
  }
}

// --- buffers smaller than the text ----------------------------------------------

TEST_F(StextPage, ShortBuffersAreCutAtWholeCharacters) {
  // "ab", G clef (a surrogate pair), "c": five units.
  tovtest::DocSpec spec;
  spec.mappedChars = U"\U0001D11E";
  spec.pages.resize(1);
  spec.pages[0].content =
      tovtest::MappedTextLine(72, 100, kPageHeight, 12, U"ab\U0001D11Ec", spec.mappedChars);
  CpdfPage* page = Page(spec);
  CpdfStextPage* text = Text(page);
  const StextRect r = AcrossLine(text, 0);
  struct Case {
    int32_t dstSize;
    U16 expected;  // what the buffer holds
  };
  const std::vector<Case> cases = {
      {1, u""},   {2, u"a"},  {3, u"ab"},
      {4, u"ab"},  // the pair would be split
      {5, u"ab\U0001D11E"}, {6, u"ab\U0001D11Ec"}, {9, u"ab\U0001D11Ec"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("dstSize " + std::to_string(c.dstSize));
    for (int from = 0; from < 2; ++from) {
      std::vector<tovchar_t> buffer(12, 0x7777);
      if (from == 0) {
        EXPECT_EQ(text->CopyText(&r, buffer.data(), c.dstSize), 5);
      } else {
        EXPECT_EQ(page->CopySelectionText(&r, buffer.data(), c.dstSize), 1);
      }
      EXPECT_EQ(U16(buffer.data()), c.expected);
      // Nothing written at or past dstSize.
      for (size_t k = static_cast<size_t>(c.dstSize); k < buffer.size(); ++k)
        EXPECT_EQ(buffer[k], 0x7777) << "unit " << k;
    }
  }
  // No room at all: nothing written.
  for (int32_t size : {0, -1}) {
    tovchar_t unit = 0x7777;
    EXPECT_EQ(text->CopyText(&r, &unit, size), 5);
    EXPECT_EQ(page->CopySelectionText(&r, &unit, size), 0);
    EXPECT_EQ(unit, 0x7777);
  }
}

// --- many boxes ------------------------------------------------------------------

TEST_F(StextPage, ASelectionHoldsAtMostAThousandBoxes) {
  constexpr int kLines = 1100;
  tovtest::DocSpec spec;
  spec.pages.resize(1);
  spec.pages[0].height = 40 + 10.0 * kLines;
  for (int i = 0; i < kLines; ++i)
    spec.pages[0].content += tovtest::TextLine(72, 20 + 10.0 * i, spec.pages[0].height, 8, "x");
  CpdfStextPage* text = Text(Page(spec));
  const TovPoint a{0, 0}, b{612, static_cast<float>(spec.pages[0].height)};
  ITovStextQuadList* quads = nullptr;
  ASSERT_EQ(text->SelectText(&a, &b, &quads, nullptr, 0), 1);
  Hold(quads);
  EXPECT_EQ(quads->GetCount(), CpdfStextPage::kMaxSelectionQuads);
  // The copy is not bounded by the boxes: every line, one line feed between.
  const StextRect r{a.x, b.x, a.y, b.y};
  EXPECT_EQ(text->CopyText(&r, nullptr, 0), kLines * 2 - 1);
}

// --- marks under a selection --------------------------------------------------

// Line 0 of TwoLines() carries an underline under "Hello brave", an ink stroke
// over "new world" and a highlight without boxes; line 1 none.
const StextRect kUnderHelloBrave{72, 132.68f, 88, 103};
std::vector<MarkSpec> LineZeroMarks() {
  return {
      {TOV_ANNOT_UNDERLINE, {kUnderHelloBrave}},
      {TOV_ANNOT_INK, {StextRect{136, 190, 88, 103}}},
      {TOV_ANNOT_HIGHLIGHT, {}},
  };
}

class StextMarks : public StextPage {
 protected:
  void SetUp() override {
    tovtest::DocSpec spec;
    spec.pages.resize(1);
    spec.pages[0].content = TwoLines();
    for (const MarkSpec& m : LineZeroMarks())
      spec.pages[0].annots.push_back(tovtest::MarkDictionary(m, kPageHeight));
    page_ = Page(spec, 0, LineZeroMarks());
    ASSERT_NE(page_, nullptr);
    // The underline comes first; the page may leave out the highlight that
    // has no boxes.
    ASSERT_GE(tovtest::ListedAnnots(page_).size(), 2u);
    underline_ = tovtest::ListedAnnots(page_)[0];
    ASSERT_EQ(underline_->GetType(), TOV_ANNOT_UNDERLINE);
    text_ = Text(page_);
  }

  CpdfPage* page_ = nullptr;
  ITovAnnot* underline_ = nullptr;
  CpdfStextPage* text_ = nullptr;
};

TEST_F(StextMarks, ExtendWidensToTheStartOfATouchedUnderline) {
  const TovPoint a{103, 96}, b{155, 96};  // "brave new"
  const int32_t before = Refs(underline_);

  ITovStextQuadList* plain = nullptr;
  ITovAnnotList* plainMarks = nullptr;
  ASSERT_EQ(text_->SelectText(&a, &b, &plain, &plainMarks, 0), 1);
  Hold(plain);
  Hold(plainMarks);
  ASSERT_EQ(plain->GetCount(), 1);
  EXPECT_NEAR(plain->GetRectPtr(0)->left, 102.67, 0.05);
  // Touched, though not widened over.
  ASSERT_EQ(plainMarks->GetAnnotCount(), 1);

  ITovStextQuadList* wide = nullptr;
  ITovAnnotList* marks = nullptr;
  ASSERT_EQ(text_->SelectText(&a, &b, &wide, &marks, 1), 1);
  Hold(wide);
  Hold(marks);
  ASSERT_EQ(wide->GetCount(), 1);
  EXPECT_NEAR(wide->GetRectPtr(0)->left, 72, 0.05);
  EXPECT_NEAR(wide->GetRectPtr(0)->right, plain->GetRectPtr(0)->right, 0.05);
  TovPoint start, end;
  wide->GetStartPoint(&start);
  wide->GetEndPoint(&end);
  EXPECT_EQ(Copy(text_, StextRect{start.x, end.x, start.y, end.y}), u"Hello brave new");

  ASSERT_EQ(marks->GetAnnotCount(), 1);
  ITovAnnot* listed = marks->GetAnnot(0);
  EXPECT_EQ(listed, underline_);
  listed->Release();
  // One reference for each list that holds it.
  EXPECT_EQ(Refs(underline_), before + 2);
}

TEST_F(StextMarks, ExtendWithoutATouchedMarkSelectsTheSame) {
  const TovPoint a{60, 126}, b{120, 126};  // line 1: no marks
  ITovStextQuadList* plain = nullptr;
  ITovStextQuadList* extended = nullptr;
  ITovAnnotList* marks = nullptr;
  ASSERT_EQ(text_->SelectText(&a, &b, &plain, nullptr, 0), 1);
  Hold(plain);
  ASSERT_EQ(text_->SelectText(&a, &b, &extended, &marks, 1), 1);
  Hold(extended);
  Hold(marks);
  EXPECT_EQ(marks->GetAnnotCount(), 0);
  const std::vector<StextRect> x = RectsOf(plain), y = RectsOf(extended);
  ASSERT_EQ(x.size(), y.size());
  for (size_t i = 0; i < x.size(); ++i) {
    EXPECT_EQ(x[i].left, y[i].left);
    EXPECT_EQ(x[i].right, y[i].right);
    EXPECT_EQ(x[i].top, y[i].top);
    EXPECT_EQ(x[i].bottom, y[i].bottom);
  }
}

TEST_F(StextMarks, InkAndMarksWithoutBoxesAreNeverListed) {
  // Also a text mark of another class that only looks like the module's.
  page_->AnnotManager().Adopt(
      NewObject<tovtest::ImposterMark>(TOV_ANNOT_HIGHLIGHT, std::vector<StextRect>{StextRect{72, 190, 88, 103}}));
  const TovPoint a{60, 96}, b{200, 96};  // all of line 0
  ITovStextQuadList* quads = nullptr;
  ITovAnnotList* marks = nullptr;
  ASSERT_EQ(text_->SelectText(&a, &b, &quads, &marks, 0), 1);
  Hold(quads);
  Hold(marks);
  ASSERT_EQ(marks->GetAnnotCount(), 1);
  ITovAnnot* listed = marks->GetAnnot(0);
  EXPECT_EQ(listed, underline_);
  listed->Release();
}

TEST_F(StextMarks, WithoutAnAnnotationListTheQuadsStillComeBack) {
  const int32_t before = Refs(underline_);
  const TovPoint a{103, 96}, b{155, 96};
  ITovStextQuadList* quads = nullptr;
  ASSERT_EQ(text_->SelectText(&a, &b, &quads, nullptr, 1), 1);
  Hold(quads);
  EXPECT_NEAR(quads->GetRectPtr(0)->left, 72, 0.05);
  EXPECT_EQ(Refs(underline_), before);  // the list was released
}

TEST_F(StextMarks, ListsOutliveTheStructuredTextAndThePage) {
  const TovPoint a{60, 96}, b{200, 96};
  ITovStextQuadList* quads = nullptr;
  ITovAnnotList* marks = nullptr;
  ASSERT_EQ(text_->SelectText(&a, &b, &quads, &marks, 0), 1);
  // The structured text holds the page: releasing the page's other
  // references leaves it alive until the structured text goes.
  const int32_t pageRefs = Refs(page_);
  EXPECT_EQ(pageRefs, 2);  // the fixture's and the structured text's
  // Release everything but the lists, in the host's order.
  held_.erase(std::find(held_.begin(), held_.end(), text_));
  EXPECT_EQ(text_->Release(), 0);
  EXPECT_EQ(Refs(page_), 1);
  held_.erase(std::find(held_.begin(), held_.end(), page_));
  EXPECT_EQ(page_->Release(), 0);

  EXPECT_GE(quads->GetCount(), 1);
  ASSERT_EQ(marks->GetAnnotCount(), 1);
  ITovAnnot* mark = marks->GetAnnot(0);
  EXPECT_EQ(mark->GetType(), TOV_ANNOT_UNDERLINE);
  EXPECT_GE(mark->AsStext()->GetQuadList()->GetCount(), 1);
  mark->Release();
  quads->Release();
  marks->Release();
}

TEST_F(StextPage, AWideningThatFindsNoOverlapAtTheEndsSelectsNothing) {
  // A mark of three boxes that touches line 0's box with its middle one only:
  // neither its first box nor its last meets the selection, nor does the
  // selection's first or last box meet them.
  const std::vector<MarkSpec> marks = {
      {TOV_ANNOT_HIGHLIGHT,
       {StextRect{300, 400, 400, 410}, StextRect{72, 100, 88, 103}, StextRect{300, 400, 500, 510}}}};
  tovtest::DocSpec spec;
  spec.pages.resize(1);
  spec.pages[0].content = TwoLines();
  spec.pages[0].annots.push_back(tovtest::MarkDictionary(marks[0], kPageHeight));
  CpdfPage* page = Page(spec, 0, marks);
  CpdfStextPage* text = Text(page);
  const TovPoint a{60, 96}, b{175, 126};  // both lines
  ITovStextQuadList* quads = reinterpret_cast<ITovStextQuadList*>(0x1234);
  ITovAnnotList* annots = reinterpret_cast<ITovAnnotList*>(0x5678);
  const int32_t before = Refs(tovtest::ListedAnnots(page)[0]);
  EXPECT_EQ(text->SelectText(&a, &b, &quads, &annots, 1), 0);
  EXPECT_EQ(quads, reinterpret_cast<ITovStextQuadList*>(0x1234));
  EXPECT_EQ(annots, reinterpret_cast<ITovAnnotList*>(0x5678));
  EXPECT_EQ(Refs(tovtest::ListedAnnots(page)[0]), before);
  // Without widening the same selection lists the mark.
  ITovStextQuadList* plain = nullptr;
  ITovAnnotList* listed = nullptr;
  ASSERT_EQ(text->SelectText(&a, &b, &plain, &listed, 0), 1);
  EXPECT_EQ(Hold(listed)->GetAnnotCount(), 1);
  Hold(plain);
}

// --- damaged and missing pages ----------------------------------------------------

TEST_F(StextPage, DamagedContentsKeepWhatCanBeRead) {
  tovtest::DocSpec spec;
  spec.pages.resize(2);
  // A stream declared compressed that is not, then an intact one. The engine
  // reads the page's streams as one: the read error ends the contents, so the
  // page's text is empty.
  spec.pages[0].content = tovtest::TextLine(72, 100, kPageHeight, 12, "Lost line");
  spec.pages[0].damagedContent = true;
  spec.pages[0].moreContents = {tovtest::TextLine(72, 130, kPageHeight, 12, "Unread line")};
  // Broken syntax, an unknown font (the engine substitutes one) and an
  // unbalanced string: the interpreter counts the errors and reads on.
  spec.pages[1].content = tovtest::TextLine(72, 100, kPageHeight, 12, "Before") +
                          "BT ] } >> /F9 12 Tf 72 600 Td (Read on) Tj ET\nBT (open Tj\n";
  CpdfDocument* doc = Open(spec);
  for (int index = 0; index < 2; ++index) {
    SCOPED_TRACE("page " + std::to_string(index));
    CpdfPage* page = static_cast<CpdfPage*>(doc->LoadPage(index));
    ASSERT_NE(page, nullptr);
    held_.insert(held_.begin(), page);
    CpdfStextPage* text = Text(page);
    ASSERT_NE(text, nullptr);
    const StextRect all{0, 612, 0, 792};
    const U16 copied = Copy(text, all);
    if (index == 0)
      EXPECT_EQ(copied, u"");
    else
      EXPECT_EQ(copied, u"Before\nRead on");
    std::vector<tovchar_t> buffer(256, 0);
    EXPECT_EQ(page->CopySelectionText(&all, buffer.data(), 256), 1);
    EXPECT_EQ(U16(buffer.data()), copied);
  }
}

TEST_F(StextPage, APageWithoutAnEnginePageHasAnEmptyText) {
  // A page of no document, never loaded: it has the engine context only.
  const CTovpdfModule* module = CTovpdfModule::Instance();
  CpdfPage* page = NewObject<CpdfPage>(
      tov::engine::EngineHandle(module->Context(), module->Bgr(), nullptr, nullptr, nullptr), 0);
  const StextRect r{0, 100, 0, 100};
  tovchar_t buffer[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(page->CopySelectionText(&r, buffer, 4), 1);
  EXPECT_EQ(buffer[0], 0);
  ITovStructuredTextPage* text = page->CreateStructuredTextPage();
  ASSERT_NE(text, nullptr);
  const TovPoint a{0, 0}, b{100, 100};
  ITovStextQuadList* quads = nullptr;
  EXPECT_EQ(text->SelectText(&a, &b, &quads, nullptr, 0), 0);
  EXPECT_EQ(text->CopyText(&r, buffer, 4), 0);
  EXPECT_EQ(Refs(page), 2);
  EXPECT_EQ(text->Release(), 0);
  EXPECT_EQ(page->Release(), 0);
}

}  // namespace
