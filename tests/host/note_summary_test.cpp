// SPDX-License-Identifier: AGPL-3.0-or-later
// The summary of every note, checked against readers of their own: the text
// under each mark against the module's own selection copy over the mark's
// quadrilaterals (as MuPDF's mutool reads them from the file) and against
// Poppler's words inside them (pdftotext -bbox-layout); chapters against the
// outline and labels as qpdf reads them (qpdf --json); crops against
// Poppler's drawing of the same part of the page; and a table of documents:
// no outline, no labels, notes of other programs, marks across a line break,
// a page of 500 notes.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/open_pdf.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/png_file.h"
#include "tests/support/poppler.h"
#include "tests/support/held.h"
#include "tovpdf/tovpdf_summary.h"

using tovtest::ShellQuote;
using tovtest::TempDir;
using tovtest::U16;
using tovtest::U8;

namespace {

using tovtest::Held;

// Page height in points. Lines are placed by baselines counted from the top, so a baseline of 100
// lies at 792 - 100 = 692 in PDF space.
constexpr double kHeight = 792;

// ---------------------------------------------------------------------------
// The join of the summary's rule, written again from its description: lines
// trimmed, joined by a space, a line ending in a hyphen joined without it.
// ---------------------------------------------------------------------------
std::string Join(const std::vector<std::string>& pieces) {
  std::string out;
  for (const std::string& piece : pieces) {
    std::string rest = piece;
    // A piece may hold several lines, as a selection copy does; each turn takes one off the front.
    // Without a further newline the whole rest is taken and the loop ends.
    for (size_t at; !rest.empty();) {
      at = rest.find('\n');
      std::string line = rest.substr(0, at);
      rest = at == std::string::npos ? "" : rest.substr(at + 1);
      const size_t a = line.find_first_not_of(' ');
      // A line of blanks is passed over before it can add a space or use up a hyphen.
      if (a == std::string::npos) continue;
      line = line.substr(a, line.find_last_not_of(' ') - a + 1);
      // "and then summa-" followed by "rizes the story" becomes "and then summarizes the story".
      // The rule looks only at the last character so far, so it applies between the words of
      // PopplerTextUnder just as between lines.
      if (!out.empty()) {
        if (out.back() == '-')
          out.pop_back();
        else
          out += ' ';
      }
      out += line;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// What the readers see
// ---------------------------------------------------------------------------

struct MarkSeen {
  // MuPDF's type name, such as "StrikeOut", compared as it stands with the summary's subtype
  // field.
  std::string subtype;
  std::vector<StextRect> boxes;  // the quadrilaterals' boxes in page space
  StextRect inkBox{0, 0, 0, 0};  // ink: its points' box widened by half the border width
};

// Each page's annotations as MuPDF reads them: subtype and quadrilaterals.
std::vector<std::vector<MarkSeen>> MutoolMarks(const std::string& path) {
  // Run by mutool with the file's path as its argument; it prints one JSON array with an array of
  // annotations for each page. The has... tests come before the getters so that annotations
  // without quadrilaterals or strokes give empty lists.
  static const char kScript[] = R"(
var doc = new Document(scriptArgs[0]);
var out = [];
for (var i = 0; i < doc.countPages(); ++i) {
  var page = doc.loadPage(i);
  out.push(page.getAnnotations().map(function (a) {
    var q = a.hasQuadPoints() ? a.getQuadPoints() : [];
    var ink = a.hasInkList() ? a.getInkList() : [];
    return {type: a.getType(), quads: q, ink: ink, border: a.getType() == "Ink" ? a.getBorder() : 0};
  }));
}
print(JSON.stringify(out));
)";
  std::vector<std::vector<MarkSeen>> pages;
  // Parsing without exceptions: output that is not JSON gives a discarded value, which is no
  // array, and the caller gets an empty list instead of a throw.
  const nlohmann::json seen = nlohmann::json::parse(tovtest::MutoolRun(kScript, {path}), nullptr, false);
  if (!seen.is_array()) return pages;
  for (const auto& page : seen) {
    std::vector<MarkSeen> marks;
    for (const auto& a : page) {
      MarkSeen m;
      m.subtype = a["type"].get<std::string>();
      for (const auto& q : a["quads"]) {
        // The extremes start inverted, so the first corner replaces both of them.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        // Eight numbers, x at even and y at odd places. Taking minima and maxima makes the box
        // independent of the order in which the corners were written.
        for (int k = 0; k < 8; k += 2) {
          x0 = std::fmin(x0, q[k].get<float>()), x1 = std::fmax(x1, q[k].get<float>());
          y0 = std::fmin(y0, q[k + 1].get<float>()), y1 = std::fmax(y1, q[k + 1].get<float>());
        }
        // The field order is left, right, top, bottom, not the usual x0, y0, x1, y1.
        m.boxes.push_back(StextRect{x0, x1, y0, y1});
      }
      if (!a["ink"].empty()) {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const auto& stroke : a["ink"])
          for (const auto& point : stroke) {
            x0 = std::fmin(x0, point[0].get<float>()), x1 = std::fmax(x1, point[0].get<float>());
            y0 = std::fmin(y0, point[1].get<float>()), y1 = std::fmax(y1, point[1].get<float>());
          }
        // A stroke reaches half its width to each side of its points. The book's ink note runs
        // from x 100 to 220 and y 300 to 340 at width 4, so its box is 98 to 222 by 298 to 342.
        const float half = a["border"].get<float>() / 2;
        m.inkBox = StextRect{x0 - half, x1 + half, y0 - half, y1 + half};
      }
      // Annotations that are no notes are kept here too; callers sort them out with IsNote before
      // counting along with the summary.
      marks.push_back(m);
    }
    pages.push_back(marks);
  }
  return pages;
}

struct Word {
  // In points from the page's top left corner, y down, so the values compare directly with the
  // boxes of MarkSeen.
  double x0, y0, x1, y1;
  std::string text;
};

// Poppler's words of page `page` (from 1), in its reading order.
std::vector<Word> PopplerWords(const std::string& path, int page) {
  const std::string n = std::to_string(page);
  // The same number for first and last page limits the output to one page, and the final dash
  // sends it to standard output.
  const std::string html = tovtest::RunCapture("pdftotext -bbox-layout -f " + n + " -l " + n + " " + ShellQuote(path) +
                                               " -");
  std::vector<Word> words;
  // Static, so the pattern is compiled once. The text is taken as printed, with entities left
  // unresolved, which suits fixtures whose words contain no markup characters.
  static const std::regex word(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
    words.push_back(Word{std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]),
                         (*it)[5]});
  return words;
}

// Poppler's words whose centre lies in one of the boxes, joined.
std::string PopplerTextUnder(const std::vector<Word>& words, const std::vector<StextRect>& boxes) {
  std::vector<std::string> inside;
  for (const Word& w : words) {
    // The centre decides, so a word that sticks out of the mark a little still counts, and a
    // neighbour that merely touches it does not.
    const double x = (w.x0 + w.x1) / 2, y = (w.y0 + w.y1) / 2;
    for (const StextRect& b : boxes)
      if (x >= b.left && x <= b.right && y >= b.top && y <= b.bottom) {
        inside.push_back(w.text);
        // A word inside two overlapping boxes is taken once.
        break;
      }
  }
  // The words come in Poppler's reading order whatever the order of the boxes, so a mark whose
  // second line is listed first still reads correctly.
  return Join(inside);
}

// The module's own selection copy over each box: from the left edge of the
// first word inside it to the right edge of the last (Poppler's words), at
// their vertical middles; the pieces in Poppler's reading order, joined.
std::string ModuleCopyUnder(ITovStructuredTextPage* text, const std::vector<Word>& words,
                            const std::vector<StextRect>& boxes) {
  // A text that no fixture contains, so a page without structured text fails the comparison
  // instead of being dereferenced.
  if (text == nullptr) return "<no text>";
  std::vector<std::pair<const Word*, std::string>> pieces;
  for (const StextRect& b : boxes) {
    // The words are walked in reading order, so the first and last hits are the two ends of the
    // run inside this box. That holds for boxes that cover one line, as those of the fixtures do.
    const Word* first = nullptr;
    const Word* last = nullptr;
    for (const Word& w : words) {
      const double x = (w.x0 + w.x1) / 2, y = (w.y0 + w.y1) / 2;
      if (x < b.left || x > b.right || y < b.top || y > b.bottom) continue;
      if (first == nullptr) first = &w;
      last = &w;
    }
    // A box with no word centre in it adds no piece.
    if (first == nullptr) continue;
    // Two end points in a StextRect once more: left and top are where the selection starts, right
    // and bottom where it ends. The vertical middles keep both points on the line itself.
    const StextRect ends{static_cast<float>(first->x0), static_cast<float>(last->x1),
                         static_cast<float>((first->y0 + first->y1) / 2), static_cast<float>((last->y0 + last->y1) / 2)};
    // The first call, without a buffer, returns the length without the terminator; the second gets
    // room for one more unit.
    const int32_t n = text->CopyText(&ends, nullptr, 0);
    std::vector<tovchar_t> buffer(static_cast<size_t>(n) + 1);
    text->CopyText(&ends, buffer.data(), n + 1);
    pieces.emplace_back(first, U8(buffer.data()));
  }
  // The pointers all lead into the same unchanged vector, so comparing addresses compares reading
  // order. When the box of the second line comes first, "rizes in the end" is moved behind "The
  // words summa-", and Join can then close the hyphen.
  std::stable_sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> texts;
  for (const auto& p : pieces) texts.push_back(p.second);
  return Join(texts);
}

// The structured-text page of page `index` of doc, with its page.
struct PageText {
  PageText(ITovDocument* doc, int32_t index) : page(doc->LoadPage(index)) {
    // If the page did not load, text stays null, which ModuleCopyUnder accepts.
    if (page.p != nullptr) text.p = page->CreateStructuredTextPage();
  }
  // Declared before text, so that on destruction the text is let go first and its page after it.
  Held<ITovPage> page;
  Held<ITovStructuredTextPage> text;
};

// The box of the (one) ink note of page `page` as MuPDF reads it.
StextRect InkBoxOnPage(const std::string& path, int32_t page) {
  const auto marks = MutoolMarks(path);
  // The page counts from 0. If mutool gave nothing, or fewer pages, the result is a zero box that
  // the callers' checks turn down, not a read past the end.
  if (static_cast<size_t>(page) >= marks.size()) return StextRect{0, 0, 0, 0};
  for (const MarkSeen& m : marks[static_cast<size_t>(page)])
    if (m.subtype == "Ink") return m.inkBox;
  return StextRect{0, 0, 0, 0};
}

// The four subtypes that lie over text through quadrilaterals; the tests expect marked text for
// these and an empty string for other notes.
bool IsTextMark(const std::string& subtype) {
  return subtype == "Highlight" || subtype == "Underline" || subtype == "Squiggly" || subtype == "StrikeOut";
}

// Whatever is not a link, a pop-up or a form field counts as a note, including subtypes the tests
// do not name.
bool IsNote(const std::string& subtype) { return subtype != "Link" && subtype != "Popup" && subtype != "Widget"; }

// ---------------------------------------------------------------------------
// Loading a summary
// ---------------------------------------------------------------------------

struct Loaded {
  // Starts as a failure, so a Load that returns early is noticed when the test checks the result.
  int32_t result = TOV_FAILED;
  ITovNoteSummary* summary = nullptr;
  // Owns the one reference to the summary. A copy of this struct would release it twice, so it is
  // passed by pointer.
  ~Loaded() {
    if (summary != nullptr) summary->Release();
  }
  // The summary is not checked for null here or in the methods below, so tests assert the result
  // before they call them.
  std::string Text(int32_t i, int32_t field) const { return U8(summary->GetNoteText(i, field)); }
  TovSummaryNote Note(int32_t i) const {
    // Zeroed first, because GetNote fills nothing in for an index it refuses.
    TovSummaryNote n{};
    summary->GetNote(i, &n);
    return n;
  }
  std::string Written(int32_t format) const {
    // Called twice: without a buffer Write returns the number of bytes, then it fills exactly that
    // many. A refused format returns -1, which becomes an empty string.
    const int32_t n = summary->Write(format, nullptr, 0);
    std::string s(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) summary->Write(format, s.data(), n);
    return s;
  }
};

void Load(const std::string& path, Loaded* out, const TovSummaryOptions* options = nullptr) {
  // ASSERT macros return from the function they stand in, which must therefore be void; this is
  // why the result goes out through a pointer and callers check it themselves.
  ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path);
  ASSERT_NE(doc, nullptr);
  out->result = TovLoadNoteSummary(doc, options, &out->summary);
  doc->Release();  // the summary outlives its document
}

// ---------------------------------------------------------------------------
// The book: four pages, an outline, labels; notes of the module and of MuPDF
// ---------------------------------------------------------------------------

// Page 1 (i): a foreword. Pages 2 to 4 (1, 2, 3) under the outline below.
// Outline: Part One -> page 2 { Chapter 1 -> page 2, Chapter 2 -> page 3
// { Section 2.1 -> page 4 } }, Title page -> page 1 (last, out of page
// order).
std::string BookPdf() {
  tovtest::DocSpec spec;
  // Page indices run from 0 to 3 here, while the outline described above counts pages from 1.
  spec.pages.resize(4);
  spec.pages[0].content = tovtest::TextLine(72, 100, kHeight, 14, "A foreword before any chapter.");
  // "summa-" closes the second line and "rizes" opens the third, so a mark over the whole word
  // needs two quadrilaterals and the hyphen rule.
  spec.pages[1].content = tovtest::TextLine(72, 100, kHeight, 14, "The quick brown fox jumps over the") +
                          tovtest::TextLine(72, 120, kHeight, 14, "lazy dog and then summa-") +
                          tovtest::TextLine(72, 140, kHeight, 14, "rizes the story once more.");
  spec.pages[2].content = tovtest::TextLine(72, 100, kHeight, 14, "Chapter two starts here.");
  spec.pages[3].content = tovtest::TextLine(72, 100, kHeight, 14, "Section text of the second chapter again.");
  spec.catalogExtra = [](tovtest::PdfBuilder& b) {
    auto R = [](int n) { return std::to_string(n) + " 0 R"; };
    // All object numbers are reserved before any content is set, because parents, children and
    // siblings refer to each other in both directions.
    const int root = b.Reserve(), part = b.Reserve(), ch1 = b.Reserve(), ch2 = b.Reserve(), sec = b.Reserve(),
              title = b.Reserve();
    // The count takes in all open items below the root: two at the top and three under Part One.
    b.Set(root, "<< /Type /Outlines /First " + R(part) + " /Last " + R(title) + " /Count 5 >>");
    // @P1@ stands for the page with index 1, the second page. Chapter 1 has the same target, which
    // makes a tie that the chapter rule must settle.
    b.Set(part, "<< /Title (Part One) /Parent " + R(root) + " /Next " + R(title) + " /First " + R(ch1) + " /Last " +
                    R(ch2) + " /Count 3 /Dest [@P1@ /Fit] >>");
    b.Set(ch1, "<< /Title (Chapter 1) /Parent " + R(part) + " /Next " + R(ch2) + " /Dest [@P1@ /XYZ 0 700 0] >>");
    // This item reaches its page through a GoTo action, the others through /Dest, so both ways of
    // giving a target are covered.
    b.Set(ch2, "<< /Title (Chapter 2) /Parent " + R(part) + " /Prev " + R(ch1) + " /First " + R(sec) + " /Last " +
                   R(sec) + " /Count 1 /A << /S /GoTo /D [@P2@ /Fit] >> >>");
    b.Set(sec, "<< /Title (Section 2.1) /Parent " + R(ch2) + " /Dest [@P3@ /Fit] >>");
    b.Set(title, "<< /Title (Title page) /Parent " + R(root) + " /Prev " + R(part) + " /Dest [@P0@ /Fit] >>");
    // Lower-case roman from index 0 and decimal from index 1, starting again at 1: the four labels
    // are i, 1, 2 and 3.
    return "/Outlines " + R(root) + " /PageLabels << /Nums [0 << /S /r >> 1 << /S /D >>] >>";
  };
  return tovtest::MakePdf(spec);
}

// MuPDF writes notes of its own on page 4: a squiggly line over "second
// chapter" and a sticky note with an author.
const char kMutoolNotes[] = R"(
var doc = new Document(scriptArgs[0]);
var page = doc.loadPage(3);
var s = page.createAnnotation("Squiggly");
s.setQuadPoints(page.search("second chapter")[0]);
s.setColor([0, 0.5, 1]);
s.update();
var t = page.createAnnotation("Text");
t.setRect([400, 60, 420, 80]);
t.setContents("Read this again");
t.setAuthor("Grace");
t.update();
doc.save(scriptArgs[0], "incremental");
)";

// The ends of the text a page's search finds for needle, for SelectText.
bool Ends(ITovPage* page, const char* needle, TovPoint* a, TovPoint* b) {
  ITovPageReader* reader = TovGetReader()->GetPageReader(page);
  if (reader == nullptr) return false;
  Held<ITovSearchHits> hits(reader->Search(U16(needle).c_str()));
  // The hits are still read after the reader is let go; they have a reference of their own.
  reader->Release();
  if (hits.p == nullptr || hits->GetHitCount() < 1) return false;
  TovQuad first{}, last{};
  hits->GetQuad(0, 0, &first);
  // The last quadrilateral of the same hit, which may lie on a later line: for "summarizes" the
  // first covers "summa-" and the last "rizes". The two points are then set at mid-height and half
  // a point inwards, so that the selection begins and ends on the hit's own characters and not on
  // their neighbours.
  hits->GetQuad(0, hits->GetQuadCount(0) - 1, &last);
  *a = TovPoint{first.ul.x + 0.5f, (first.ul.y + first.ll.y) / 2};
  *b = TovPoint{last.ur.x - 0.5f, (last.ur.y + last.lr.y) / 2};
  return true;
}

// A text mark over what the search finds for needle (from its first
// character to its last, across lines as a selection goes).
void Mark(ITovPage* page, const char* needle, bool underline = false) {
  TovPoint a{}, b{};
  // A needle that the page does not contain stops the mark here and is named in the failure.
  ASSERT_TRUE(Ends(page, needle, &a, &b)) << needle;
  Held<ITovStructuredTextPage> text(page->CreateStructuredTextPage());
  ASSERT_NE(text.p, nullptr);
  ITovStextQuadList* quads = nullptr;
  ASSERT_EQ(text->SelectText(&a, &b, &quads, nullptr, 0), 1) << needle;
  const int32_t colour[] = {255, 230, 0};
  ITovAnnotManager* manager = page->GetAnnotManager();
  ASSERT_NE(underline ? static_cast<ITovAnnot*>(manager->AddUnderline(quads, colour, 3))
                      : static_cast<ITovAnnot*>(manager->AddHighlight(quads, colour, 3)),
            nullptr);
  // Gives up the reference SelectText returned; the mark stays on the page and is saved later
  // without it.
  quads->Release();
}

// The book with every note, saved at path.
void WriteAnnotatedBook(const std::string& path) {
  tovtest::WriteFile(path, BookPdf());
  // MuPDF adds its notes before the module opens the file, so the module meets them as notes
  // already there. An incremental save by MuPDF after the module had opened the file would not
  // reach the open document.
  tovtest::MutoolRun(kMutoolNotes, {path});
  ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path);
  ASSERT_NE(doc, nullptr);
  // The author belongs to the notebook, not to the document, so it is set before the first mark
  // and taken back after the last one; otherwise documents made later in the same run would carry
  // it as well.
  TovGetNotebook()->SetAuthor(TOVPDF_TEXT("Ada"));
  {
    Held<ITovPage> page(doc->LoadPage(0));
    Mark(page.p, "foreword");
  }
  {
    Held<ITovPage> page(doc->LoadPage(1));
    Mark(page.p, "brown fox");
    Mark(page.p, "summarizes");  // "summa-" at one line's end, "rizes" on the next
    // Added after "summarizes" although it stands before it on the page. The summary is expected
    // to keep the order of the notes, not that of the text.
    Mark(page.p, "lazy dog", true);
  }
  {
    Held<ITovPage> page(doc->LoadPage(2));
    // Page space with y down, in points; with a width of 4 the stroke's box is 124 wide and 44
    // high.
    const TovPoint stroke[] = {{100, 300}, {160, 340}, {220, 310}};
    const int32_t blue[] = {0, 0, 255};
    ASSERT_NE(page->GetAnnotManager()->AddInk(stroke, 3, blue, 4.0f), nullptr);
  }
  TovGetNotebook()->SetAuthor(nullptr);
  ASSERT_EQ(doc->Save(nullptr), 1);
  doc->Release();
}

class BookSummary : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("book.pdf");
    WriteAnnotatedBook(path_);
    Load(path_, &loaded_);
    // ASSERTs inside WriteAnnotatedBook and Load return only from those functions, so the result
    // is checked again here before a test can use the summary.
    ASSERT_EQ(loaded_.result, TOV_DONE);
    ASSERT_NE(loaded_.summary, nullptr);
  }
  TempDir dir_;
  std::string path_;
  Loaded loaded_;
};

TEST_F(BookSummary, TextUnderEachMarkIsTheSelectionCopyAndPopplersWords) {
  const auto marks = MutoolMarks(path_);
  // Also stops the test when mutool gave nothing; with an empty list the loops below would compare
  // nothing.
  ASSERT_EQ(marks.size(), 4u);
  ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path_);
  ASSERT_NE(doc, nullptr);
  // The summary's notes are the readers' annotations, page by page, in
  // their order, without links and pop-ups.
  int32_t index = 0;
  int marksSeen = 0;
  for (size_t p = 0; p < marks.size(); ++p) {
    const std::vector<Word> words = PopplerWords(path_, static_cast<int>(p) + 1);
    const PageText pageText(doc, static_cast<int32_t>(p));
    for (const MarkSeen& m : marks[p]) {
      if (!IsNote(m.subtype)) continue;
      SCOPED_TRACE("page " + std::to_string(p + 1) + " " + m.subtype);
      // The readers may see more notes than the summary has, so the index is checked before it is
      // used.
      ASSERT_LT(index, loaded_.summary->GetNoteCount());
      const TovSummaryNote n = loaded_.Note(index);
      EXPECT_EQ(n.pageIndex, static_cast<int32_t>(p));
      EXPECT_EQ(loaded_.Text(index, TOV_SUMMARY_FIELD_SUBTYPE), m.subtype);
      const std::string text = loaded_.Text(index, TOV_SUMMARY_FIELD_MARKED_TEXT);
      if (IsTextMark(m.subtype)) {
        ++marksSeen;
        // MuPDF's number of quadrilaterals: two for "summarizes", which runs over a line end.
        EXPECT_EQ(n.quadCount, static_cast<int32_t>(m.boxes.size()));
        EXPECT_FALSE(text.empty());
        // Two independent readings of the same boxes: the module's own selection copy here,
        // Poppler's words on the next line.
        EXPECT_EQ(text, ModuleCopyUnder(pageText.text.p, words, m.boxes));
        EXPECT_EQ(text, PopplerTextUnder(words, m.boxes));
      } else {
        EXPECT_EQ(text, "");
      }
      ++index;
    }
  }
  // The loop proves that each note MuPDF sees is in the summary; this proves that the summary has
  // none beyond them.
  EXPECT_EQ(index, loaded_.summary->GetNoteCount());
  // One on the first page, three on the second and MuPDF's squiggly line on the last, so the
  // comparisons above did take place.
  EXPECT_EQ(marksSeen, 5);
  doc->Release();
  // And what they say, written out once.
  std::vector<std::string> texts;
  for (int32_t i = 0; i < loaded_.summary->GetNoteCount(); ++i)
    if (!loaded_.Text(i, TOV_SUMMARY_FIELD_MARKED_TEXT).empty())
      texts.push_back(loaded_.Text(i, TOV_SUMMARY_FIELD_MARKED_TEXT));
  // In the order the notes were added, page by page, which is why "lazy dog" follows "summarizes".
  const std::vector<std::string> expected = {"foreword", "brown fox", "summarizes", "lazy dog", "second chapter"};
  EXPECT_EQ(texts, expected);
}

// The outline as qpdf reads it, flattened in order: title, target page
// (0-based), parent index.
struct ItemSeen {
  std::string title;
  // From 0, or -1 for an item that leads to no page.
  int page;
  // Index into the same flattened list, -1 at the top level.
  int parent;
};

void Flatten(const nlohmann::json& items, int parent, std::vector<ItemSeen>* out) {
  for (const auto& item : items) {
    // The item's own index, taken before it is pushed, is what its children store as parent. The
    // book flattens to Part One 0, Chapter 1 1, Chapter 2 2, Section 2.1 3 and Title page 4.
    const int at = static_cast<int>(out->size());
    // qpdf counts pages from 1 and gives null when there is no target page; that becomes -1, which
    // the chapter search passes over.
    out->push_back(ItemSeen{item["title"].get<std::string>(),
                            item["destpageposfrom1"].is_number() ? item["destpageposfrom1"].get<int>() - 1 : -1,
                            parent});
    if (item.contains("kids")) Flatten(item["kids"], at, out);
  }
}

// A page's label from qpdf's label dictionary of that page (its /St is the
// page's own number): only the styles the fixtures use.
std::string QpdfLabel(const nlohmann::json& label, int pageNumber) {
  // Without a label dictionary a page is labelled with its own number.
  if (!label.is_object()) return std::to_string(pageNumber);
  // /St may be left out, in which case numbering starts at 1.
  const int n = label.value("/St", 1);
  const std::string style = label.value("/S", "");
  if (style == "/r") {
    // Indexed by the number itself, so the place for 0 is unused. Numbers or styles beyond the
    // fixtures give "?", which matches no expected label.
    static const char* const roman[] = {"", "i", "ii", "iii", "iv", "v"};
    return n >= 1 && n <= 5 ? roman[n] : "?";
  }
  return style == "/D" ? std::to_string(n) : "?";
}

TEST_F(BookSummary, ChaptersAndLabelsAreTheOutlineAndLabelsQpdfReads) {
  const nlohmann::json outlines = tovtest::QpdfJson(path_, "outlines");
  ASSERT_TRUE(outlines.is_object());
  std::vector<ItemSeen> items;
  Flatten(outlines["outlines"], -1, &items);
  // All five items must be there; a shorter list would make the rule below choose other chapters.
  ASSERT_EQ(items.size(), 5u);
  const nlohmann::json pages = tovtest::QpdfJson(path_, "pages");
  ASSERT_TRUE(pages.is_object());
  const nlohmann::json json = nlohmann::json::parse(loaded_.Written(TOV_SUMMARY_JSON), nullptr, false);
  ASSERT_TRUE(json.is_object());
  EXPECT_EQ(json["version"], 1);
  EXPECT_EQ(json["pages"], 4);
  // The sizes must agree before the JSON notes are indexed alongside the summary's.
  ASSERT_EQ(json["notes"].size(), static_cast<size_t>(loaded_.summary->GetNoteCount()));
  for (int32_t i = 0; i < loaded_.summary->GetNoteCount(); ++i) {
    const TovSummaryNote n = loaded_.Note(i);
    SCOPED_TRACE("note " + std::to_string(i));
    // The rule, on qpdf's outline: the greatest target page at or before
    // the note's, the last such item in order.
    int want = -1;
    // With >= the later of two items on the same page wins. For a note on page index 1, Part One
    // is taken first, Chapter 1 replaces it with the same target, Chapter 2 lies beyond the note,
    // and Title page at 0 is smaller. For index 0 only Title page qualifies, although it comes
    // last in the outline.
    for (size_t k = 0; k < items.size(); ++k)
      if (items[k].page >= 0 && items[k].page <= n.pageIndex && (want < 0 || items[k].page >= items[want].page))
        want = static_cast<int>(k);
    EXPECT_EQ(n.chapter, want);
    const nlohmann::json& j = json["notes"][i];
    std::vector<std::string> path;
    // Climbs from the chosen item to the top and puts each title in front, so Section 2.1 gives
    // Part One, Chapter 2, Section 2.1. With no chapter the loop does not run and the path stays
    // empty.
    for (int at = want; at >= 0; at = items[at].parent) path.insert(path.begin(), items[at].title);
    EXPECT_EQ(j["chapterPath"].get<std::vector<std::string>>(), path);
    EXPECT_EQ(loaded_.Text(i, TOV_SUMMARY_FIELD_CHAPTER), want >= 0 ? items[want].title : "");
    // JSON says null where there is no chapter, while the interface gives an empty string.
    EXPECT_EQ(j["chapter"], want >= 0 ? nlohmann::json(items[want].title) : nlohmann::json(nullptr));
    // Labels: qpdf's (roman, then decimal from 1 again).
    const std::string expected = QpdfLabel(pages["pages"][n.pageIndex]["label"], n.pageIndex + 1);
    EXPECT_EQ(loaded_.Text(i, TOV_SUMMARY_FIELD_PAGE_LABEL), expected);
    EXPECT_EQ(j["label"], expected);
    EXPECT_EQ(j["page"], n.pageIndex + 1);
  }
  // The chapters the notes fall under, in order.
  std::vector<std::string> chapters;
  for (int32_t i = 0; i < loaded_.summary->GetNoteCount(); ++i)
    chapters.push_back(loaded_.Text(i, TOV_SUMMARY_FIELD_CHAPTER));
  // Seven notes: one on the first page, three on the second, one on the third and two on the last.
  const std::vector<std::string> expected = {"Title page", "Chapter 1", "Chapter 1", "Chapter 1",
                                             "Chapter 2",  "Section 2.1", "Section 2.1"};
  EXPECT_EQ(chapters, expected);
  // Markdown: one section per chapter, in that order.
  const std::string md = loaded_.Written(TOV_SUMMARY_MARKDOWN);
  // The line end in the needle for Chapter 2 matters: without it the heading of Section 2.1, which
  // begins the same way, would be found if Chapter 2 had no section of its own.
  const size_t a = md.find("## Title page"), b = md.find("## Part One > Chapter 1"),
               c = md.find("## Part One > Chapter 2\n"), d = md.find("## Part One > Chapter 2 > Section 2.1");
  ASSERT_NE(a, std::string::npos) << md;
  ASSERT_NE(b, std::string::npos) << md;
  ASSERT_NE(c, std::string::npos) << md;
  ASSERT_NE(d, std::string::npos) << md;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_LT(c, d);
  // The joined word, not its two halves, appears in the quotation under the note's list item.
  EXPECT_NE(md.find("  > summarizes\n"), std::string::npos) << md;
}

TEST_F(BookSummary, NamesIdsAuthorsAndBoxesAreTheNotesOwn) {
  ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path_);
  ASSERT_NE(doc, nullptr);
  ITovNotebook* notebook = TovGetNotebook();
  // Counts the summary's notes over all pages, while k counts the notebook's list of a single
  // page.
  int32_t index = 0;
  for (int32_t p = 0; p < doc->GetPageCount(); ++p) {
    Held<ITovPage> page(doc->LoadPage(p));
    Held<ITovNoteList> list(notebook->ListNotes(page.p));
    ASSERT_NE(list.p, nullptr);
    for (int32_t k = 0; k < list->GetCount(); ++k) {
      TovNoteInfo info{};
      list->GetNote(k, &info);
      // The notebook lists pop-ups and links and the summary does not, so they are skipped without
      // moving index.
      if (info.kind == TOV_NOTE_POPUP || info.kind == TOV_NOTE_LINK) continue;
      SCOPED_TRACE("note " + std::to_string(index));
      const TovSummaryNote n = loaded_.Note(index);
      EXPECT_EQ(n.kind, info.kind);
      EXPECT_EQ(n.coreId, info.coreId);
      EXPECT_EQ(n.colourCount, info.colourCount);
      EXPECT_EQ(loaded_.Text(index, TOV_SUMMARY_FIELD_NAME), U8(list->GetNoteText(k, TOV_NOTE_FIELD_NAME)));
      EXPECT_EQ(loaded_.Text(index, TOV_SUMMARY_FIELD_AUTHOR), U8(list->GetNoteText(k, TOV_NOTE_FIELD_AUTHOR)));
      EXPECT_EQ(loaded_.Text(index, TOV_SUMMARY_FIELD_CREATED), U8(list->GetNoteText(k, TOV_NOTE_FIELD_CREATED)));
      EXPECT_EQ(n.created, info.created);
      if (info.kind == TOV_NOTE_INK) {
        // The stroke's points as MuPDF reads them, widened by half its width.
        const StextRect want = InkBoxOnPage(path_, p);
        // Both sides hold floats that went through the file as decimal numbers, so they are
        // compared within a hundredth of a point.
        EXPECT_NEAR(n.rect.left, want.left, 0.01);
        EXPECT_NEAR(n.rect.top, want.top, 0.01);
        EXPECT_NEAR(n.rect.right, want.right, 0.01);
        EXPECT_NEAR(n.rect.bottom, want.bottom, 0.01);
        // A box of zeros from InkBoxOnPage would mean that MuPDF found no ink; the real one is
        // about 124 points wide.
        EXPECT_GT(want.right - want.left, 100);
      }
      ++index;
    }
  }
  EXPECT_EQ(index, loaded_.summary->GetNoteCount());
  // The module's notes carry their author and names; MuPDF's sticky note its own.
  EXPECT_EQ(loaded_.Text(0, TOV_SUMMARY_FIELD_AUTHOR), "Ada");
  EXPECT_FALSE(loaded_.Text(0, TOV_SUMMARY_FIELD_NAME).empty());
  // Notes the module made carry a core id; MuPDF's sticky note, checked below, has 0.
  EXPECT_NE(loaded_.Note(0).coreId, 0u);
  // The sticky note was created last on the last page, so it closes the list.
  const int32_t last = loaded_.summary->GetNoteCount() - 1;
  EXPECT_EQ(loaded_.Text(last, TOV_SUMMARY_FIELD_SUBTYPE), "Text");
  EXPECT_EQ(loaded_.Text(last, TOV_SUMMARY_FIELD_AUTHOR), "Grace");
  EXPECT_EQ(loaded_.Text(last, TOV_SUMMARY_FIELD_CONTENTS), "Read this again");
  EXPECT_EQ(loaded_.Note(last).coreId, 0u);
  doc->Release();
}

// The crop of the ink note: the stroke's box and 12 points around it at the
// zoom, drawn as Poppler draws that part of the page.
TEST_F(BookSummary, InkCropIsThePartOfThePagePopplerDraws) {
  TempDir crops;
  const std::u16string folder = U16(crops.path());
  // The options hold only a pointer to the folder's name, so the string must stay alive through
  // the call to Load.
  const TovSummaryOptions options{sizeof options, 0, folder.c_str(), 2.0f};
  Loaded withCrops;
  Load(path_, &withCrops, &options);
  ASSERT_EQ(withCrops.result, TOV_DONE);
  int32_t ink = -1;
  for (int32_t i = 0; i < withCrops.summary->GetNoteCount(); ++i) {
    if (withCrops.Note(i).kind == TOV_NOTE_INK) {
      ink = i;
    } else {
      // Of the book's notes, the ink note alone gets a picture.
      EXPECT_EQ(withCrops.Text(i, TOV_SUMMARY_FIELD_CROP), "");
    }
  }
  ASSERT_GE(ink, 0);
  // The page in the file name counts from 1, unlike pageIndex.
  EXPECT_EQ(withCrops.Text(ink, TOV_SUMMARY_FIELD_CROP), "page-3-note-1.png");
  int w = 0, h = 0;
  const std::vector<uint8_t> crop = tovtest::ReadPngRgba(crops.File("page-3-note-1.png"), &w, &h);
  // The stroke's box widened by 12 points, in pixels at zoom 2 (rounded out).
  const StextRect box = InkBoxOnPage(path_, 2);
  // With the stroke's box at 98 to 222 by 298 to 342, the crop runs from 86 to 234 and 286 to 354
  // in points. At zoom 2 that is 172 to 468 and 572 to 708, a picture of 296 by 136 pixels.
  const int x0 = static_cast<int>(std::floor((box.left - 12) * 2)), y0 = static_cast<int>(std::floor((box.top - 12) * 2));
  const int x1 = static_cast<int>(std::ceil((box.right + 12) * 2)), y1 = static_cast<int>(std::ceil((box.bottom + 12) * 2));
  ASSERT_EQ(w, x1 - x0);
  ASSERT_EQ(h, y1 - y0);
  const std::string ppm = crops.File("poppler");
  // 144 dots per inch is twice the 72 points per inch, the same as zoom 2. The offsets and sizes
  // are given in pixels, and -singlefile keeps the page number out of the output's name.
  ASSERT_EQ(tovtest::RunQuiet("pdftoppm -r 144 -f 3 -l 3 -singlefile -x " + std::to_string(x0) + " -y " +
                              std::to_string(y0) + " -W " + std::to_string(w) + " -H " + std::to_string(h) + " " +
                              ShellQuote(path_) + " " + ShellQuote(ppm)),
            0);
  const tovtest::RgbImage poppler = tovtest::ReadPpm(ppm + ".ppm");
  // The loop indexes both pictures with the same w and h, so their sizes must agree first.
  ASSERT_EQ(poppler.width, w);
  ASSERT_EQ(poppler.height, h);
  int blue = 0, differ = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Four bytes a pixel, row after row; the alpha byte is not compared.
      const uint8_t* ours = &crop[(static_cast<size_t>(y) * w + x) * 4];
      const uint8_t* theirs = poppler.at(x, y);
      if (ours[2] > 200 && ours[0] < 60) ++blue;
      int most = 0;
      // The channel that differs most decides for the whole pixel; up to 8 levels pass as rounding
      // between the two renderers.
      for (int k = 0; k < 3; ++k) most = std::max(most, std::abs(ours[k] - theirs[k]));
      if (most > 8) ++differ;
    }
  // Two blank pictures would agree perfectly, so the stroke itself must be seen as well.
  EXPECT_GT(blue, 500);                  // the stroke is there
  // At most a fiftieth of the pixels may differ: for 296 by 136 that is 805 of 40256, room for
  // smoothing along the stroke's edges.
  EXPECT_LT(differ, w * h / 50) << differ;  // and where Poppler draws it (edges aside)
  // JSON names it; Markdown links it inside the folder.
  const nlohmann::json json = nlohmann::json::parse(withCrops.Written(TOV_SUMMARY_JSON), nullptr, false);
  EXPECT_EQ(json["notes"][ink]["crop"], "page-3-note-1.png");
  EXPECT_NE(withCrops.Written(TOV_SUMMARY_MARKDOWN).find(crops.path() + "/page-3-note-1.png"), std::string::npos);
}

// ---------------------------------------------------------------------------
// A table of documents
// ---------------------------------------------------------------------------

// A mark's quadrilateral over the whole line of TextLine(x, baseline, ...)
// at size 14, as QuadPoints in PDF space (y up): upper left, upper right,
// lower left, lower right.
std::string LineQuad(double x0, double x1, double baseline) {
  const double top = kHeight - (baseline - 12), bottom = kHeight - (baseline + 4);
  auto n = [](double v) { return std::to_string(v); };
  return n(x0) + " " + n(top) + " " + n(x1) + " " + n(top) + " " + n(x0) + " " + n(bottom) + " " + n(x1) + " " +
         n(bottom);
}

std::string RawMark(const char* subtype, const std::string& quads, const std::string& extra = "") {
  // /Rect spans the whole page on purpose of the comparison: a reading that went by it would pick
  // up all the text, so the right words can come only from /QuadPoints.
  return std::string("<< /Type /Annot /Subtype /") + subtype + " /Rect [0 0 612 792] /QuadPoints [" + quads +
         "] /C [1 1 0] " + extra + ">>";
}

struct Expected {
  // From 0, while the expected label is the text shown for the page, such as "2" for index 1.
  int32_t page;
  std::string subtype;
  std::string text;     // under a mark
  std::string label;
  std::string chapter;  // "" for none
};

struct DocumentCase {
  // Also becomes the last part of the test's name, so it has to be unique and may hold only
  // letters, digits and underscores.
  const char* name;
  std::function<std::string(const TempDir&)> make;  // writes the file, returns its path
  std::vector<Expected> notes;
};

// GoogleTest finds this by name and prints the case's name in messages instead of the bytes of the
// struct.
void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }

std::string Written(const TempDir& dir, const tovtest::DocSpec& spec) {
  // A fixed file name, so a directory holds one such document at a time.
  const std::string path = dir.File("doc.pdf");
  tovtest::WriteFile(path, tovtest::MakePdf(spec));
  return path;
}

std::vector<Expected> FiveHundred() {
  std::vector<Expected> notes;
  for (int i = 0; i < 500; ++i) notes.push_back({0, "Highlight", "Line " + std::to_string(i % 50) + " words", "1", ""});
  return notes;
}

// Tests further down take the first two entries by index, so new cases belong at the end.
const DocumentCase kDocuments[] = {
    {"NoOutlineNoLabels",
     [](const TempDir& dir) {
       tovtest::DocSpec spec;
       spec.pages.resize(2);
       spec.pages[1].content = tovtest::TextLine(72, 100, kHeight, 14, "Plain words only");
       // On the second page, so that a label made up from the page number is "2" and cannot be
       // confused with a count starting at 0.
       spec.pages[1].annots.push_back(RawMark("Highlight", LineQuad(60, 400, 100)));
       return Written(dir, spec);
     },
     {{1, "Highlight", "Plain words only", "2", ""}}},
    {"NotesOfOtherPrograms",
     [](const TempDir& dir) {
       tovtest::DocSpec spec;
       spec.pages.resize(1);
       spec.pages[0].content = tovtest::TextLine(72, 100, kHeight, 14, "First line of text") +
                               tovtest::TextLine(72, 120, kHeight, 14, "Second line of text") +
                               tovtest::TextLine(72, 140, kHeight, 14, "Third line of text");
       // Eight annotations follow, and the expected list has six: the link and the pop-up are left
       // out and the rest keep their order in the file.
       auto& a = spec.pages[0].annots;
       a.push_back("<< /Type /Annot /Subtype /Link /Rect [72 600 200 620] /Dest [@P0@ /Fit] >>");
       a.push_back(
           "<< /Type /Annot /Subtype /Text /Rect [500 700 520 720] /Contents (Check this) /T (Linus) /NM (note-1) "
           "/M (D:20260102030405Z) /CreationDate (D:20260101000000Z) /C [1 0.5 0] >>");
       a.push_back("<< /Type /Annot /Subtype /Popup /Rect [520 600 600 700] >>");
       a.push_back(
           "<< /Type /Annot /Subtype /FreeText /Rect [300 300 500 330] /Contents (Typed words) /DA (/Helv 12 Tf 0 g) >>");
       a.push_back("<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] /C [0 1 0] >>");
       a.push_back(RawMark("Squiggly", LineQuad(60, 400, 120)));
       a.push_back(RawMark("StrikeOut", LineQuad(60, 400, 140)));
       // Gives no border width, so the default of 1 applies. Its /Rect is wider than its points,
       // which lets SummaryFields below tell the two apart.
       a.push_back("<< /Type /Annot /Subtype /Ink /Rect [90 390 210 460] /InkList [[100 400 200 450]] /C [0 0 1] >>");
       return Written(dir, spec);
     },
     {{0, "Text", "", "1", ""},
      {0, "FreeText", "", "1", ""},
      {0, "Square", "", "1", ""},
      {0, "Squiggly", "Second line of text", "1", ""},
      {0, "StrikeOut", "Third line of text", "1", ""},
      {0, "Ink", "", "1", ""}}},
    {"MarksAcrossALineBreak",
     [](const TempDir& dir) {
       tovtest::DocSpec spec;
       spec.pages.resize(1);
       spec.pages[0].content = tovtest::TextLine(72, 100, kHeight, 14, "The words summa-") +
                               tovtest::TextLine(72, 120, kHeight, 14, "rizes in the end");
       // The same two lines marked twice: quadrilaterals in reading order,
       // and the second line's first.
       spec.pages[0].annots.push_back(RawMark("Highlight", LineQuad(60, 400, 100) + " " + LineQuad(60, 400, 120)));
       // Taken in the order given, this would read "rizes in the end The words summa-"; the
       // expected text requires the boxes to be put in reading order before they are joined.
       spec.pages[0].annots.push_back(RawMark("Underline", LineQuad(60, 400, 120) + " " + LineQuad(60, 400, 100)));
       return Written(dir, spec);
     },
     {{0, "Highlight", "The words summarizes in the end", "1", ""},
      {0, "Underline", "The words summarizes in the end", "1", ""}}},
    {"LabelsAndAnOutlineThatLeadsNowhere",
     [](const TempDir& dir) {
       tovtest::DocSpec spec;
       spec.pages.resize(3);
       spec.pages[2].content = tovtest::TextLine(72, 100, kHeight, 14, "Appendix words");
       spec.pages[2].annots.push_back(RawMark("Highlight", LineQuad(60, 400, 100)));
       spec.catalogExtra = [](tovtest::PdfBuilder& b) {
         auto R = [](int n) { return std::to_string(n) + " 0 R"; };
         const int root = b.Reserve(), item = b.Reserve();
         b.Set(root, "<< /Type /Outlines /First " + R(item) + " /Last " + R(item) + " /Count 1 >>");
         // The one outline item opens a web address and has no target page, so the note falls
         // under no chapter.
         b.Set(item, "<< /Title (Web) /Parent " + R(root) + " /A << /S /URI /URI (https://example.org) >> >>");
         // Numbering starts at 7 with the prefix "A-", so the third page, two further on, is
         // labelled A-9.
         return "/Outlines " + R(root) + " /PageLabels << /Nums [0 << /S /D /P (A-) /St 7 >>] >>";
       };
       return Written(dir, spec);
     },
     {{2, "Highlight", "Appendix words", "A-9", ""}}},
    {"APageOfFiveHundredNotes",
     [](const TempDir& dir) {
       tovtest::DocSpec spec;
       spec.pages.resize(1);
       // Baselines from 30 to 30 + 15 * 49 = 765, all within the page height of 792.
       for (int line = 0; line < 50; ++line)
         spec.pages[0].content +=
             tovtest::TextLine(72, 30 + 15 * line, kHeight, 12, "Line " + std::to_string(line) + " words");
       for (int i = 0; i < 500; ++i) {
         const double baseline = 30 + 15 * (i % 50);
         // Ten points above and three below the baseline make a box 13 high, less than the 15
         // between lines, so a mark takes in no neighbouring line. For the first line the edges
         // are 772 and 759.
         const double top = kHeight - (baseline - 10), bottom = kHeight - (baseline + 3);
         char quad[160];
         std::snprintf(quad, sizeof quad, "60 %g 300 %g 60 %g 300 %g", top, top, bottom, bottom);
         // A name for each note, n0 to n499, although ten of them share the same quadrilateral.
         spec.pages[0].annots.push_back(RawMark("Highlight", quad, "/NM (n" + std::to_string(i) + ")"));
       }
       return Written(dir, spec);
     },
     FiveHundred()},
};

class SummaryOfDocuments : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(SummaryOfDocuments, ListsEachNoteWithItsTextLabelAndChapter) {
  const DocumentCase& c = GetParam();
  TempDir dir;
  const std::string path = c.make(dir);
  Loaded loaded;
  Load(path, &loaded);
  ASSERT_EQ(loaded.result, TOV_DONE);
  // Fatal, because the loops below index the summary by the expected notes.
  ASSERT_EQ(loaded.summary->GetNoteCount(), static_cast<int32_t>(c.notes.size()));
  const auto marks = MutoolMarks(path);
  for (size_t i = 0; i < c.notes.size(); ++i) {
    const Expected& e = c.notes[i];
    const int32_t k = static_cast<int32_t>(i);
    SCOPED_TRACE("note " + std::to_string(i));
    EXPECT_EQ(loaded.Note(k).pageIndex, e.page);
    EXPECT_EQ(loaded.Text(k, TOV_SUMMARY_FIELD_SUBTYPE), e.subtype);
    EXPECT_EQ(loaded.Text(k, TOV_SUMMARY_FIELD_MARKED_TEXT), e.text);
    EXPECT_EQ(loaded.Text(k, TOV_SUMMARY_FIELD_PAGE_LABEL), e.label);
    EXPECT_EQ(loaded.Text(k, TOV_SUMMARY_FIELD_CHAPTER), e.chapter);
    // Holds for the whole table, since none of its documents has an outline item that leads to a
    // page. A case with chapters would need its own expected index here.
    EXPECT_EQ(loaded.Note(k).chapter, -1);
  }
  // Poppler reads the same words under the marks, and the module's own
  // selection copies the same text there.
  ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path);
  ASSERT_NE(doc, nullptr);
  std::vector<Word> words;
  // Counts notes over all pages and moves on for notes without text too, to stay level with the
  // summary.
  int32_t k = 0;
  for (size_t p = 0; p < marks.size(); ++p) {
    words = PopplerWords(path, static_cast<int>(p) + 1);
    const PageText pageText(doc, static_cast<int32_t>(p));
    for (const MarkSeen& m : marks[p]) {
      if (!IsNote(m.subtype)) continue;
      if (IsTextMark(m.subtype)) {
        // The expected texts above were written by hand; here the same strings are held against
        // Poppler's words and the module's selection copy.
        EXPECT_EQ(loaded.Text(k, TOV_SUMMARY_FIELD_MARKED_TEXT), PopplerTextUnder(words, m.boxes));
        EXPECT_EQ(loaded.Text(k, TOV_SUMMARY_FIELD_MARKED_TEXT),
                  ModuleCopyUnder(pageText.text.p, words, m.boxes));
      }
      ++k;
    }
  }
  doc->Release();
  // Both documents are whole: JSON that parses, Markdown with every note.
  const nlohmann::json json = nlohmann::json::parse(loaded.Written(TOV_SUMMARY_JSON), nullptr, false);
  ASSERT_TRUE(json.is_object());
  EXPECT_EQ(json["notes"].size(), c.notes.size());
  const std::string md = loaded.Written(TOV_SUMMARY_MARKDOWN);
  size_t items = 0;
  // Each note opens a list item at the start of a line with bold text. Searching on from at + 1
  // counts every such opening once.
  for (size_t at = md.find("\n- **"); at != std::string::npos; at = md.find("\n- **", at + 1)) ++items;
  EXPECT_EQ(items, c.notes.size());
}

INSTANTIATE_TEST_SUITE_P(Table, SummaryOfDocuments, ::testing::ValuesIn(kDocuments),
                         [](const ::testing::TestParamInfo<DocumentCase>& info) { return std::string(info.param.name); });

// The other program's dates and names come through as the file writes them.
TEST(SummaryFields, DatesAndColoursOfAnotherProgramsNote) {
  TempDir dir;
  // The second entry of the table, the page with notes of other programs.
  const std::string path = kDocuments[1].make(dir);
  Loaded loaded;
  Load(path, &loaded);
  ASSERT_EQ(loaded.result, TOV_DONE);
  const nlohmann::json json = nlohmann::json::parse(loaded.Written(TOV_SUMMARY_JSON), nullptr, false);
  // The link that comes first in the file is no note, so number 0 is the sticky note.
  const nlohmann::json& note = json["notes"][0];
  EXPECT_EQ(note["kind"], "Text");
  EXPECT_EQ(note["name"], "note-1");
  EXPECT_EQ(note["author"], "Linus");
  EXPECT_EQ(note["contents"], "Check this");
  EXPECT_EQ(note["modified"], "D:20260102030405Z");
  // The PDF date is also given in ISO form, beside the string as the file has it.
  EXPECT_EQ(note["modifiedUtc"], "2026-01-02T03:04:05Z");
  EXPECT_EQ(note["createdUtc"], "2026-01-01T00:00:00Z");
  // 1, 0.5 and 0 scaled to 255 are 255, 127.5 and 0; the half rounds up to 128, hence ff, 80 and
  // 00.
  EXPECT_EQ(note["colorHex"], "#ff8000");
  // Null, since the note was not made by the module, and text is null as well because a sticky
  // note marks none.
  EXPECT_EQ(note["id"], nullptr);
  EXPECT_EQ(note["text"], nullptr);
  // The ink note of another program: its box from its points (border 1).
  const nlohmann::json& ink = json["notes"][5];
  EXPECT_EQ(ink["kind"], "Ink");
  // The points (100, 400) and (200, 450) lie at y 392 and 342 counted from the top; half the
  // border, 0.5, is added on all sides. The array reads left, top, right, bottom. Taken from /Rect
  // it would start at 90.
  EXPECT_EQ(ink["rect"], nlohmann::json::parse("[99.5, 341.5, 200.5, 392.5]"));
}

// A stroke across a poster-sized page at the greatest zoom: its crop is
// drawn at the zoom that keeps it to 16 Mi pixels, the page's shape kept.
TEST(SummaryCrops, AHugeCropIsDrawnSmaller) {
  TempDir dir;
  tovtest::DocSpec spec;
  spec.pages.resize(1);
  spec.pages[0].width = 14400;
  spec.pages[0].height = 7200;
  spec.pages[0].annots = {"<< /Type /Annot /Subtype /Ink /Rect [0 0 14400 7200] /InkList [[10 10 14390 7190]] >>"};
  const std::string path = dir.File("poster.pdf");
  tovtest::WriteFile(path, tovtest::MakePdf(spec));
  const std::u16string folder = U16(dir.path());
  // At zoom 16 the full page would be 230400 by 115200 pixels, some 26 thousand million, so the
  // limit has to take effect.
  const TovSummaryOptions options{sizeof options, 0, folder.c_str(), 16.0f};
  Loaded loaded;
  Load(path, &loaded, &options);
  ASSERT_EQ(loaded.result, TOV_DONE);
  ASSERT_EQ(loaded.Text(0, TOV_SUMMARY_FIELD_CROP), "page-1-note-1.png");
  const tovtest::PngInfo png = tovtest::ReadPngInfo(dir.File("page-1-note-1.png"));
  ASSERT_TRUE(png.ok());
  // A tenth of a percent is left over for rounding the sides to whole pixels.
  EXPECT_LE(static_cast<double>(png.width) * png.height, 16.0 * 1024 * 1024 * 1.001);
  // The lower bound shows that the zoom is reduced only as far as needed; at two to one the
  // picture is about 5793 by 2896.
  EXPECT_GT(static_cast<double>(png.width) * png.height, 15.9 * 1024 * 1024);
  EXPECT_NEAR(static_cast<double>(png.width) / png.height, 2.0, 0.01);
}

// ---------------------------------------------------------------------------
// Refusals and the writing contract
// ---------------------------------------------------------------------------

TEST(SummaryRefusals, BadArgumentsGiveNothing) {
  TempDir dir;
  const std::string path = kDocuments[0].make(dir);
  ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path);
  ASSERT_NE(doc, nullptr);
  const std::string file = dir.File("plain.txt");
  tovtest::WriteFile(file, "x");
  // Named variables, because the table below keeps pointers into these strings.
  const std::u16string notFolder = U16(file), missing = U16(dir.File("missing")), folder = U16(dir.path());
  struct Refusal {
    const char* name;
    ITovDocument* document;
    TovSummaryOptions options;
  };
  // Each row spoils one thing: the rows about zoom name a real folder, and the rows about folders
  // use a valid zoom of 2.
  const Refusal refusals[] = {
      {"no document", nullptr, {sizeof(TovSummaryOptions), 0, nullptr, 0}},
      {"a page for a document", reinterpret_cast<ITovDocument*>(doc->LoadPage(0)), {sizeof(TovSummaryOptions), 0, nullptr, 0}},
      {"unknown size", doc, {sizeof(TovSummaryOptions) + 4, 0, nullptr, 0}},
      {"unknown flags", doc, {sizeof(TovSummaryOptions), 1, nullptr, 0}},
      {"zoom too small", doc, {sizeof(TovSummaryOptions), 0, folder.c_str(), 0.1f}},
      {"zoom not finite", doc, {sizeof(TovSummaryOptions), 0, folder.c_str(), NAN}},
      {"crops into a file", doc, {sizeof(TovSummaryOptions), 0, notFolder.c_str(), 2}},
      {"crops into nothing", doc, {sizeof(TovSummaryOptions), 0, missing.c_str(), 2}},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    // Preset to a value that is not null and never followed, so the check below proves that the
    // call itself cleared it.
    ITovNoteSummary* out = reinterpret_cast<ITovNoteSummary*>(&dir);
    EXPECT_EQ(TovLoadNoteSummary(r.document, &r.options, &out), TOV_E_INVALIDARG);
    EXPECT_EQ(out, nullptr);
  }
  // The table holds the only pointer to the page passed as a document in its second row, so it is
  // released through that row; moving the row means changing this index.
  reinterpret_cast<ITovPage*>(refusals[1].document)->Release();
  // Null options are allowed, as the next call shows, so it is the null result pointer that is
  // refused here.
  EXPECT_EQ(TovLoadNoteSummary(doc, nullptr, nullptr), TOV_E_INVALIDARG);

  ITovNoteSummary* summary = nullptr;
  ASSERT_EQ(TovLoadNoteSummary(doc, nullptr, &summary), TOV_DONE);
  const int32_t size = summary->Write(TOV_SUMMARY_JSON, nullptr, 0);
  ASSERT_GT(size, 0);
  // Filled with a known character to show that a buffer one byte short is refused with nothing
  // written, not cut off.
  std::string buffer(static_cast<size_t>(size), '#');
  EXPECT_EQ(summary->Write(TOV_SUMMARY_JSON, buffer.data(), size - 1), -1);
  EXPECT_EQ(buffer, std::string(static_cast<size_t>(size), '#'));
  EXPECT_EQ(summary->Write(TOV_SUMMARY_JSON, buffer.data(), size), size);
  // An unknown format is refused even when only the size is asked for.
  EXPECT_EQ(summary->Write(7, nullptr, 0), -1);
  TovSummaryNote note{};
  // The document has a single note, so 1 is the first index out of range.
  EXPECT_EQ(summary->GetNote(1, &note), 0);
  EXPECT_EQ(summary->GetNote(0, nullptr), 0);
  // A field number the summary does not have gives null, as does a negative note index.
  EXPECT_EQ(summary->GetNoteText(0, 10), nullptr);
  EXPECT_EQ(summary->GetNoteText(-1, 0), nullptr);
  summary->Release();
  doc->Release();
}

}  // namespace
