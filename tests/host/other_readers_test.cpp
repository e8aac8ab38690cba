// SPDX-License-Identifier: AGPL-3.0-or-later
// Other readers show the notebook's notes: pages carrying each kind the
// notebook writes (and strokes the lasso moved and scaled) are drawn by MuPDF (mutool draw), Poppler (pdftoppm),
// PDFium and pdf.js. In all four every annotation's pixels fall inside its
// rectangle and nowhere else (the pixels that differ from the same page
// without it); pdf.js's getAnnotations() and PDFium's annotation calls read
// each one's kind, contents and author back, PDFium its name (/NM, which
// pdf.js does not read); qpdf finds the file sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/mutool.h"
#include "tests/support/open_pdf.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/peer_readers.h"
#include "tests/support/poppler.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_notes.h"

namespace {

using tovtest::RgbImage;
using tovtest::U16;
using tovtest::U8;

constexpr double kWidth = 300;
constexpr double kHeight = 200;
constexpr int kDpi = 72;  // one pixel per point
// The text's capitals are at page y 73 to 90 (24 points, top at 90 - 24).
const char kAuthor[] = "Åda Notes";

struct Reader {
  const char* name;
  std::function<RgbImage(const std::string&)> draw;
};

const Reader kReaders[] = {
    {"mutool", [](const std::string& p) { return tovtest::RenderWithMutool(p, 0, 1.0f); }},
    {"pdftoppm", [](const std::string& p) { return tovtest::RenderWithPoppler(p, 0, kDpi); }},
    {"pdfium", [](const std::string& p) { return tovtest::RenderWithPdfium(p, 0, kDpi); }},
    {"pdf.js", [](const std::string& p) { return tovtest::RenderWithPdfjs(p, 0, kDpi); }},
};

// What a row writes on the page, and where it must show.
struct Drawn {
  // Page-space rectangles (left, top, right, bottom) that must stay as the
  // page was without the notes, inside the notes' rectangles (a cut's gap).
  std::vector<StextRect> blank;
  // The text under it must stay dark.
  bool textUnder = false;
  // A sticky note: other readers list its pop-up too.
  bool popup = false;
  // Pixels each note must change inside its rectangle, its border's
  // excepted (a text box's 1-point border is about 300 of them).
  int minimum = 40;
};

struct Row {
  const char* name;
  std::function<Drawn(ITovPage*)> write;
};

const Row kRows[] = {
    {"EraseSurvivors",
     [](ITovPage* page) {
       // A red stroke at y 150 from x 30 to 270, cut by an eraser of radius
       // 10 at x 150: two runs, with a gap of about 20 points between them.
       const TovPoint stroke[] = {{30, 150}, {90, 150}, {150, 150}, {210, 150}, {270, 150}};
       const int32_t red[3] = {220, 0, 0};
       EXPECT_NE(page->GetAnnotManager()->AddInk(stroke, 5, red, 4), nullptr);
       const TovPoint eraser[] = {{150, 130}, {150, 170}};
       EXPECT_EQ(TovGetNotebook()->EraseStrokes(page, eraser, 2, 10, nullptr), 1);
       Drawn drawn;
       drawn.blank.push_back(StextRect{144, 156, 140, 160});
       return drawn;
     }},
    {"HighlighterOverText",
     [](ITovPage* page) {
       const TovPoint over[] = {{15, 82}, {200, 82}};
       EXPECT_EQ(TovGetNotebook()->AddHighlighter(page, over, 2, nullptr, 24, nullptr), TOV_DONE);
       Drawn drawn;
       drawn.textUnder = true;
       return drawn;
     }},
    {"LassoMovedStroke",
     [](ITovPage* page) {
       // A red stroke at y 150, x 30 to 120, moved by the lasso to x 180
       // to 270, y 130: nothing may be left where it was.
       const TovPoint stroke[] = {{30, 150}, {75, 150}, {120, 150}};
       const int32_t red[3] = {220, 0, 0};
       EXPECT_NE(page->GetAnnotManager()->AddInk(stroke, 3, red, 4), nullptr);
       const TovPoint lasso[] = {{20, 140}, {130, 140}, {130, 160}, {20, 160}};
       ITovNoteSelection* sel = nullptr;
       EXPECT_EQ(TovSelectNotes(page, lasso, 4, &sel), 1);
       if (sel != nullptr) {
         EXPECT_EQ(sel->Move(page, 150, -20, nullptr), 1);
         sel->Release();
       }
       return Drawn{};
     }},
    {"LassoScaledStroke",
     [](ITovPage* page) {
       // A blue stroke at y 40, x 30 to 100, 3 wide, scaled by 2 about its
       // left end: x 30 to 170, 6 wide.
       const TovPoint stroke[] = {{30, 40}, {65, 40}, {100, 40}};
       const int32_t blue[3] = {0, 0, 220};
       EXPECT_NE(page->GetAnnotManager()->AddInk(stroke, 3, blue, 3), nullptr);
       const TovPoint lasso[] = {{20, 30}, {110, 30}, {110, 50}, {20, 50}};
       ITovNoteSelection* sel = nullptr;
       EXPECT_EQ(TovSelectNotes(page, lasso, 4, &sel), 1);
       if (sel != nullptr) {
         EXPECT_EQ(sel->Scale(page, 2, 30, 40, nullptr), 1);
         sel->Release();
       }
       return Drawn{};
     }},
    {"StickyNote",
     [](ITovPage* page) {
       EXPECT_EQ(TovGetTypedNotes()->AddStickyNote(page, TovPoint{230, 120}, u"Call Ada — Привет", "Comment", nullptr,
                                                   nullptr),
                 TOV_DONE);
       Drawn drawn;
       drawn.popup = true;
       return drawn;
     }},
    {"TextBox",
     [](ITovPage* page) {
       // Latin-1 text, Cyrillic and CJK (drawn with the system's fonts), more
       // than the box holds: what does not fit is cut off at its bottom.
       const StextRect rect{30, 200, 110, 170};
       const TovTextBoxStyle style{11, {0, 0, 200}, 1.5f};
       EXPECT_EQ(TovGetTypedNotes()->AddTextBox(page, &rect,
                                                u"Grüße from the box — Привет мир 你好世界, and more lines than fit "
                                                u"in it: one, two, three, four, five, six, seven.",
                                                &style, nullptr),
                 TOV_DONE);
       return Drawn{};
     }},
    {"TextBoxBeyondLatin1",
     [](ITovPage* page) {
       // Nothing the standard fonts have: only the outlines of the
       // system's glyphs can show it.
       const StextRect rect{40, 160, 120, 150};
       EXPECT_EQ(TovGetTypedNotes()->AddTextBox(page, &rect, u"Привет 你好", nullptr, nullptr), TOV_DONE);
       Drawn drawn;
       drawn.minimum = 60;  // more than the border's pixels alone
       return drawn;
     }},
};

std::string Fixture() {
  tovtest::DocSpec spec;
  tovtest::PageSpec page;
  page.width = kWidth;
  page.height = kHeight;
  page.content = tovtest::TextLine(20, 90, kHeight, 24, "HIGHLIGHT ME");
  spec.pages = {page};
  return tovtest::MakePdf(spec);
}

bool Differs(const RgbImage& a, const RgbImage& b, int x, int y) {
  const uint8_t* p = a.at(x, y);
  const uint8_t* q = b.at(x, y);
  for (int k = 0; k < 3; ++k)
    if (std::abs(p[k] - q[k]) > 40) return true;
  return false;
}

bool Dark(const uint8_t* p, int limit) { return p[0] < limit && p[1] < limit && p[2] < limit; }

// Page-space rectangle to pixels at kDpi, widened by `margin` pixels.
struct PixelBox {
  int x0, y0, x1, y1;
  bool Holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};
PixelBox ToPixels(const StextRect& r, int margin) {
  const double s = kDpi / 72.0;
  return PixelBox{static_cast<int>(std::floor(r.left * s)) - margin, static_cast<int>(std::floor(r.top * s)) - margin,
                  static_cast<int>(std::ceil(r.right * s)) + margin,
                  static_cast<int>(std::ceil(r.bottom * s)) + margin};
}

struct Note {
  TovNoteInfo info{};
  std::string subtype, contents, author, name;
};

std::vector<Note> ListedNotes(const std::string& path) {
  std::vector<Note> notes;
  ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path);
  if (doc == nullptr) return notes;
  ITovPage* page = doc->LoadPage(0);
  ITovNoteList* list = page != nullptr ? TovGetNotebook()->ListNotes(page) : nullptr;
  for (int32_t i = 0; list != nullptr && i < list->GetCount(); ++i) {
    Note note;
    list->GetNote(i, &note.info);
    note.subtype = U8(list->GetNoteText(i, TOV_NOTE_FIELD_SUBTYPE));
    note.contents = U8(list->GetNoteText(i, TOV_NOTE_FIELD_CONTENTS));
    note.author = U8(list->GetNoteText(i, TOV_NOTE_FIELD_AUTHOR));
    note.name = U8(list->GetNoteText(i, TOV_NOTE_FIELD_NAME));
    notes.push_back(note);
  }
  if (list != nullptr) list->Release();
  if (page != nullptr) page->Release();
  doc->Release();
  return notes;
}

class OtherReaders : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tovtest::HavePeerReaders()) << "the npm packages of tests/peers are missing: "
                                               "run scripts/install-deps test";
    ASSERT_EQ(TovGetNotebook()->SetAuthor(U16(kAuthor).c_str()), TOV_DONE);
    blank_ = dir_.File("blank.pdf");
    tovtest::WriteFile(blank_, Fixture());
    marked_ = dir_.File("marked.pdf");
    tovtest::WriteFile(marked_, Fixture());
    ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), marked_);
    ASSERT_NE(doc, nullptr);
    ITovPage* page = doc->LoadPage(0);
    ASSERT_NE(page, nullptr);
    drawn_ = GetParam().write(page);
    EXPECT_EQ(doc->Save(U16(marked_).c_str()), 1);
    page->Release();
    doc->Release();
    TovGetNotebook()->SetAuthor(nullptr);
    notes_ = ListedNotes(marked_);
    ASSERT_FALSE(notes_.empty());
  }

  tovtest::TempDir dir_;
  std::string blank_, marked_;
  Drawn drawn_;
  std::vector<Note> notes_;
};

TEST_P(OtherReaders, DrawEachNoteInsideItsRectangleOnly) {
  for (const Reader& reader : kReaders) {
    SCOPED_TRACE(reader.name);
    const RgbImage before = reader.draw(blank_);
    const RgbImage after = reader.draw(marked_);
    ASSERT_TRUE(before.ok() && after.ok());
    ASSERT_EQ(before.width, after.width);
    ASSERT_EQ(before.height, after.height);
    std::vector<PixelBox> boxes;
    for (const Note& note : notes_) boxes.push_back(ToPixels(note.info.rect, 2));
    std::vector<int> inside(notes_.size(), 0);
    int outside = 0;
    for (int y = 0; y < after.height; ++y)
      for (int x = 0; x < after.width; ++x) {
        if (!Differs(before, after, x, y)) continue;
        bool held = false;
        for (size_t i = 0; i < boxes.size(); ++i)
          if (boxes[i].Holds(x, y)) {
            ++inside[i];
            held = true;
          }
        if (!held) ++outside;
      }
    EXPECT_EQ(outside, 0);
    for (size_t i = 0; i < notes_.size(); ++i) {
      int border = 0;
      if (notes_[i].info.kind == TOV_NOTE_FREE_TEXT) {
        const PixelBox box = ToPixels(notes_[i].info.rect, 0);
        border = 2 * (box.x1 - box.x0 + box.y1 - box.y0);
      }
      EXPECT_GE(inside[i], border + drawn_.minimum) << notes_[i].subtype << " " << i;
    }
    for (const StextRect& r : drawn_.blank) {
      const PixelBox gap = ToPixels(r, 0);
      int changed = 0;
      for (int y = gap.y0; y < gap.y1; ++y)
        for (int x = gap.x0; x < gap.x1; ++x) changed += Differs(before, after, x, y) ? 1 : 0;
      EXPECT_EQ(changed, 0) << "in the gap at x " << r.left << " to " << r.right;
    }
    if (drawn_.textUnder) {
      // The text's darkest pixels stay dark: multiplied, not covered.
      int dark = 0, stayed = 0;
      for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x)
          if (Dark(before.at(x, y), 30)) {
            ++dark;
            stayed += Dark(after.at(x, y), 60) ? 1 : 0;
          }
      EXPECT_GT(dark, 100);
      EXPECT_EQ(stayed, dark);
    }
  }
}

// Both read the page's annotations in the file's order, as ListNotes does
// (which, as the engine, leaves pop-ups out: they list them).
nlohmann::json WithoutPopups(const nlohmann::json& all, int* popups) {
  nlohmann::json kept = nlohmann::json::array();
  for (const nlohmann::json& a : all)
    if (a.value("subtype", "") == "Popup") ++*popups;
    else kept.push_back(a);
  return kept;
}

TEST_P(OtherReaders, PdfjsAndPdfiumReadKindContentsAuthorAndName) {
  const nlohmann::json allPdfjs = tovtest::PdfjsAnnotations(marked_, 0);
  const nlohmann::json allPdfium = tovtest::PdfiumAnnotations(marked_, 0);
  ASSERT_TRUE(allPdfjs.is_array()) << allPdfjs;
  ASSERT_TRUE(allPdfium.is_array()) << allPdfium;
  int pdfjsPopups = 0, pdfiumPopups = 0;
  const nlohmann::json byPdfjs = WithoutPopups(allPdfjs, &pdfjsPopups);
  const nlohmann::json byPdfium = WithoutPopups(allPdfium, &pdfiumPopups);
  EXPECT_EQ(pdfjsPopups, drawn_.popup ? 1 : 0) << allPdfjs;
  EXPECT_EQ(pdfiumPopups, drawn_.popup ? 1 : 0) << allPdfium;
  ASSERT_EQ(byPdfjs.size(), notes_.size()) << allPdfjs;
  ASSERT_EQ(byPdfium.size(), notes_.size()) << allPdfium;
  for (size_t i = 0; i < notes_.size(); ++i) {
    const Note& note = notes_[i];
    SCOPED_TRACE(note.subtype + " " + note.name);
    EXPECT_EQ(byPdfjs[i].value("subtype", ""), note.subtype);
    EXPECT_EQ(byPdfium[i].value("subtype", ""), note.subtype);
    EXPECT_FALSE(note.name.empty());
    EXPECT_EQ(byPdfium[i].value("nm", ""), note.name);
    EXPECT_EQ(note.author, kAuthor);
    if (note.info.kind == TOV_NOTE_TEXT) {
      EXPECT_FALSE(byPdfjs[i]["popupRef"].is_null()) << byPdfjs[i];
    }
    for (const nlohmann::json* seen : {&byPdfjs[i], &byPdfium[i]}) {
      EXPECT_EQ(seen->value("contents", ""), note.contents);
      EXPECT_EQ(seen->value("author", ""), note.author);
      // Their rectangles are in PDF space (y up).
      const nlohmann::json& r = (*seen)["rect"];
      ASSERT_TRUE(r.is_array() && r.size() == 4) << *seen;
      EXPECT_NEAR(r[0].get<double>(), note.info.rect.left, 1.0);
      EXPECT_NEAR(r[2].get<double>(), note.info.rect.right, 1.0);
      EXPECT_NEAR(kHeight - r[3].get<double>(), note.info.rect.top, 1.0);
      EXPECT_NEAR(kHeight - r[1].get<double>(), note.info.rect.bottom, 1.0);
    }
  }
}

TEST_P(OtherReaders, QpdfFindsTheFileSound) {
  EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + tovtest::ShellQuote(marked_)), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OtherReaders, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
