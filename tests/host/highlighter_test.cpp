// SPDX-License-Identifier: AGPL-3.0-or-later
// The highlighter pen through the notebook extension: a stroke that
// multiplies at a constant opacity, drawn as one path. MuPDF and Poppler
// draw it over text that stays dark, without darkening where the stroke
// crosses itself; its record is its own kind, undo and redo and the
// partial eraser keep it a highlighter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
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

class Highlighter : public ::testing::Test {
 protected:
  void SetUp() override {
    tovtest::DocSpec spec;
    tovtest::PageSpec page;
    page.width = 300;
    page.height = 200;
    page.content = tovtest::TextLine(20, 90, 200, 24, "HIGHLIGHT ME");
    spec.pages = {page};
    pdf_ = dir_.File("text.pdf");
    tovtest::WriteFile(pdf_, tovtest::MakePdf(spec));
    ASSERT_EQ(TovGetNotebook()->SetHighlighterOpacity(0.35f), TOV_DONE);
  }
  int32_t SaveCopy(ITovDocument* doc, const std::string& to) {
    tovtest::WriteFile(to, tovtest::ReadFile(pdf_));
    return doc->Save(U16(to).c_str());
  }
  std::vector<uint32_t> AddedRecord(ITovNoteChange* change, int32_t index) {
    std::vector<uint32_t> record(static_cast<size_t>(change->GetAddedRecord(index, nullptr, 0)) / 4);
    change->GetAddedRecord(index, record.data(), static_cast<uint32_t>(record.size() * 4));
    return record;
  }
  tovtest::TempDir dir_;
  std::string pdf_;
};

// Over the text's capitals (page y 73 to 90) and a stroke that crosses
// itself at (80, 160).
const TovPoint kOverText[] = {{15, 84}, {200, 84}};
const TovPoint kLoop[] = {{40, 150}, {120, 170}, {120, 150}, {40, 170}};

TEST_F(Highlighter, OtherReadersDrawItMultipliedAndOnePath) {
  {
    Opened o(pdf_);
    ASSERT_NE(o.page, nullptr);
    ITovNoteChange* change = nullptr;
    ASSERT_EQ(TovGetNotebook()->AddHighlighter(o.page, kOverText, 2, nullptr, 24, &change), TOV_DONE);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->GetRemovedCount(), 0);
    EXPECT_EQ(change->GetAddedCount(), 1);
    // Its own record kind: the ink layout under the highlighter's tag, the
    // opacity before the closing tag.
    const std::vector<uint32_t> record = AddedRecord(change, 0);
    ASSERT_GE(record.size(), 8u);
    EXPECT_EQ(record.front(), TOV_RECORD_HIGHLIGHTER);
    EXPECT_EQ(record.back(), TOV_RECORD_HIGHLIGHTER);
    EXPECT_EQ(record[1], record.size());
    float opacity = 0;
    std::memcpy(&opacity, &record[record.size() - 2], 4);
    EXPECT_FLOAT_EQ(opacity, 0.35f);
    // The core manager sees ink, with the ink record as ever.
    ITovAnnot* ink = o.page->GetAnnotManager()->FindById(change->GetAddedId(0));
    ASSERT_NE(ink, nullptr);
    EXPECT_EQ(ink->GetType(), TOV_ANNOT_INK);
    std::vector<uint32_t> core(static_cast<size_t>(ink->Serialize(nullptr, 0)) / 4);
    ink->Serialize(core.data(), static_cast<uint32_t>(core.size() * 4));
    EXPECT_EQ(core.front(), TOV_RECORD_INK);
    EXPECT_EQ(std::vector<uint32_t>(core.begin() + 2, core.end() - 1),
              std::vector<uint32_t>(record.begin() + 2, record.end() - 2));
    ink->Release();
    change->Release();
    ASSERT_EQ(TovGetNotebook()->SetHighlighterOpacity(0.5f), TOV_DONE);
    const int32_t green[3] = {0, 200, 0};
    ASSERT_EQ(TovGetNotebook()->AddHighlighter(o.page, kLoop, 4, green, 10, nullptr), TOV_DONE);
    ASSERT_EQ(SaveCopy(o.doc, dir_.File("marked.pdf")), 1);
  }
  EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + tovtest::ShellQuote(dir_.File("marked.pdf"))), 0);
  // What MuPDF reads of them: opacities and the multiplying state.
  const std::string seen = tovtest::MutoolRun(R"(
var annots = new Document(scriptArgs[0]).loadPage(0).getAnnotations();
var out = [];
for (var i = 0; i < annots.length; ++i) {
  var o = annots[i].getObject();
  out.push(annots[i].getType() + " " + Math.round(annots[i].getOpacity() * 100) / 100 + " " +
           o.get("AP").get("N").get("Resources").get("ExtGState").get("H").get("BM").asName());
}
print(out.join("|"));
)", {dir_.File("marked.pdf")});
  EXPECT_EQ(seen, "Ink 0.35 Multiply|Ink 0.5 Multiply\n");

  const tovtest::RgbImage plain[] = {tovtest::RenderWithMutool(pdf_, 0, 1), tovtest::RenderWithPoppler(pdf_, 0, 72)};
  const tovtest::RgbImage marked[] = {tovtest::RenderWithMutool(dir_.File("marked.pdf"), 0, 1),
                                      tovtest::RenderWithPoppler(dir_.File("marked.pdf"), 0, 72)};
  const char* readers[] = {"mutool", "pdftoppm"};
  for (int r = 0; r < 2; ++r) {
    SCOPED_TRACE(readers[r]);
    ASSERT_TRUE(plain[r].ok() && marked[r].ok());
    // The text's dark pixels stay dark under the highlighter.
    const int darkBefore = plain[r].Count(15, 70, 200, 98, 0, 0, 0, 90);
    const int darkAfter = marked[r].Count(15, 70, 200, 98, 0, 0, 0, 90);
    ASSERT_GT(darkBefore, 200);
    EXPECT_GE(darkAfter, darkBefore * 9 / 10);
    // The yellow at 35 % on white, between the letters and past them.
    EXPECT_GT(marked[r].Count(15, 74, 200, 94, 255, 246, 166, 30), 500);
    EXPECT_EQ(plain[r].Count(15, 74, 200, 94, 255, 246, 166, 30), 0);
    // Where the loop crosses itself it is as light as anywhere on it.
    const uint8_t* crossing = marked[r].at(80, 160);
    const uint8_t* single = marked[r].at(60, 155);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(crossing[k], single[k], 4) << k;
    EXPECT_LT(single[0], 200);  // and the loop is there at all
  }
}

TEST_F(Highlighter, UndoRedoAndThePartialEraserKeepItAHighlighter) {
  Opened o(pdf_);
  ASSERT_NE(o.page, nullptr);
  ITovNoteChange* drawn = nullptr;
  ASSERT_EQ(TovGetNotebook()->AddHighlighter(o.page, kOverText, 2, nullptr, 24, &drawn), TOV_DONE);
  const std::vector<uint32_t> record = AddedRecord(drawn, 0);
  ASSERT_EQ(drawn->Undo(o.page), TOV_DONE);
  EXPECT_EQ(o.page->GetAnnotManager()->GetAll(nullptr, 0), 0);
  ASSERT_EQ(drawn->Redo(o.page), TOV_DONE);
  ITovAnnot* back = o.page->GetAnnotManager()->FindById(drawn->GetAddedId(0));
  ASSERT_NE(back, nullptr);
  back->Release();
  // Cut in two: what is left is a highlighter still.
  const TovPoint eraser[] = {{100, 40}, {100, 130}};
  ITovNoteChange* cut = nullptr;
  ASSERT_EQ(TovGetNotebook()->EraseStrokes(o.page, eraser, 2, 5, &cut), 1);
  ASSERT_NE(cut, nullptr);
  std::vector<uint32_t> removed(static_cast<size_t>(cut->GetRemovedRecord(0, nullptr, 0)) / 4);
  cut->GetRemovedRecord(0, removed.data(), static_cast<uint32_t>(removed.size() * 4));
  EXPECT_EQ(removed, record);
  const std::vector<uint32_t> left = AddedRecord(cut, 0);
  ASSERT_GE(left.size(), 8u);
  EXPECT_EQ(left.front(), TOV_RECORD_HIGHLIGHTER);
  EXPECT_EQ(left[2], 2u);  // two paths
  EXPECT_EQ(left[left.size() - 2], record[record.size() - 2]);  // the opacity
  ITovNoteList* notes = TovGetNotebook()->ListNotes(o.page);
  ASSERT_NE(notes, nullptr);
  TovNoteInfo info{};
  ASSERT_EQ(notes->GetNote(0, &info), 1);
  EXPECT_FLOAT_EQ(info.opacity, 0.35f);
  notes->Release();
  cut->Release();
  drawn->Release();
}

TEST_F(Highlighter, RefusesWhatItCannotDraw) {
  Opened o(pdf_);
  ASSERT_NE(o.page, nullptr);
  ITovNotebook* nb = TovGetNotebook();
  for (float bad : {0.0f, -0.5f, 1.5f, std::nanf(""), INFINITY}) EXPECT_EQ(nb->SetHighlighterOpacity(bad), TOV_E_INVALIDARG) << bad;
  const TovPoint nanPoint[] = {{1, std::nanf("")}};
  struct Refused {
    const char* what;
    ITovPage* page;
    const TovPoint* points;
    int32_t count;
    float width;
  };
  const Refused refused[] = {
      {"no page", nullptr, kOverText, 2, 10},  {"no points", o.page, nullptr, 2, 10},
      {"a count of 0", o.page, kOverText, 0, 10}, {"a NaN point", o.page, nanPoint, 1, 10},
      {"a width of 0", o.page, kOverText, 2, 0},  {"a width past any pen", o.page, kOverText, 2, 101},
  };
  for (const Refused& r : refused) {
    ITovNoteChange* change = reinterpret_cast<ITovNoteChange*>(0x1);
    EXPECT_EQ(nb->AddHighlighter(r.page, r.points, r.count, nullptr, r.width, &change), TOV_E_INVALIDARG) << r.what;
    EXPECT_EQ(change, nullptr) << r.what;
  }
  EXPECT_EQ(o.page->GetAnnotManager()->GetAll(nullptr, 0), 0);
}

}  // namespace
