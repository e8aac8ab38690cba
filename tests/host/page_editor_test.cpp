// SPDX-License-Identifier: AGPL-3.0-or-later
// Inserting, deleting, moving and duplicating pages through the public page
// editor, checked in the saved file by readers of their own: qpdf (its
// check, its page labels), Poppler's pdfinfo (page count and sizes) and
// MuPDF's tools (each page's text, links, annotation names, the outline).
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/open_pdf.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"
#include "tovpdf/tovpdf_pages.h"

using tovtest::TempDir;

namespace {

// The position of a word is its page index in the fixture, so Alpha is page 0 and Echo page 4. The
// list also serves as the expected order after an undo, and the checks look up "Alpha", "Bravo"
// and "Delta" by name, so a changed word has to change in the case table and in those lookups too.
const std::vector<std::string> kNames = {"Alpha", "Bravo", "Charlie", "Delta", "Echo"};

// Five pages of one word each, labelled i, ii, 1, 2, 3; a link on Alpha to
// Delta; an outline entry for Bravo and one for Delta; a note named
// "note-C" on Charlie.
std::string BookFixture() {
  tovtest::DocSpec spec;
  for (size_t i = 0; i < kNames.size(); ++i) {
    tovtest::PageSpec p;
    p.content = tovtest::TextLine(72, 100, 792, 14, kNames[i]);
    spec.pages.push_back(p);
  }
  // The number in @P3@ is a page index counted from 0, so this is Delta, the page the link has to
  // keep reaching wherever either page goes.
  spec.pages[0].annots.push_back("<< /Type /Annot /Subtype /Link /Rect [72 600 200 620] /Border [0 0 0] /Dest [@P3@ /Fit] >>");
  spec.pages[2].annots.push_back(
      "<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] /NM (note-C) /C [1 0 0] /Contents (a note) >>");
  spec.catalogExtra = [](tovtest::PdfBuilder& b) {
    // All three object numbers are reserved before any body is written, because the outline root
    // names its entries while the entries name the root and each other.
    const int outlines = b.Reserve(), first = b.Reserve(), second = b.Reserve();
    auto R = [](int n) { return std::to_string(n) + " 0 R"; };
    b.Set(outlines, "<< /Type /Outlines /First " + R(first) + " /Last " + R(second) + " /Count 2 >>");
    b.Set(first, "<< /Title (To Bravo) /Parent " + R(outlines) + " /Next " + R(second) + " /Dest [@P1@ /Fit] >>");
    // This entry reaches its page through a GoTo action, the one above through a plain /Dest, so
    // both ways of writing a target have to survive each operation.
    b.Set(second, "<< /Title (To Delta) /Parent " + R(outlines) + " /Prev " + R(first) +
                      " /A << /S /GoTo /D [@P3@ /Fit] >> >>");
    // The label ranges start at page indexes 0 and 2: lower-case Roman from the first page,
    // decimal from the third, each counting from 1. That gives i, ii, 1, 2, 3.
    return "/Outlines " + R(outlines) + " /PageLabels << /Nums [0 << /S /r >> 2 << /S /D >>] >>";
  };
  return tovtest::MakePdf(spec);
}

// ---------------------------------------------------------------------------
// What the readers see in a file
// ---------------------------------------------------------------------------

struct PageSeen {
  // The text, sizes, links and notes come from MuPDF, the label from qpdf's page list.
  std::string text;  // the page's words ("" for a page to write on)
  double width = 0, height = 0;
  std::vector<int> links;          // the pages the links lead to
  std::vector<std::string> notes;  // names (/NM) of the annotations
  std::string label;
};

// The defaults are failing values, so a reader that could not be run or parsed leaves a result
// that ExpectFile rejects. The two outlines come from different readers and use the same form,
// page indexes from 0, so that they can be compared directly.
struct FileSeen {
  bool qpdfClean = false;
  int pdfinfoPages = -1;
  std::vector<std::string> pdfinfoSizes;  // "612 x 792 pts" per page
  std::vector<std::pair<std::string, int>> qpdfOutline;  // title, page (-1: none) as qpdf reads them
  std::vector<PageSeen> pages;
  std::vector<std::pair<std::string, int>> outline;  // title, page (-1: none)
};

// The form feed is in the set because text output can end a page with one; a page without words
// must come out as "".
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \n\t\r\f");
  // A string of nothing but blanks has no first character to keep, and substr would throw if given
  // npos.
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \n\t\r\f") - a + 1);
}

// Takes the largest value that still fits, again and again. The table must stay in falling order
// with the subtractive pairs in it: 4 does not hold a 5, so it takes "iv" and ends, and 14 gives
// "x" and then "iv". Zero or less gives "".
std::string Roman(int n) {
  static const std::pair<int, const char*> table[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                     {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                     {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"},
                                                     {1, "i"}};
  std::string out;
  for (const auto& [value, text] : table)
    while (n >= value) out += text, n -= value;
  return out;
}

// A label from qpdf's page label dictionary (only what the fixtures use).
std::string LabelOfQpdf(const nlohmann::json& label, int pageNumber) {
  // Without a label dictionary the page shows its plain number, which the caller counts from 1.
  if (!label.is_object()) return std::to_string(pageNumber);
  std::string prefix;
  if (label.contains("/P")) {
    prefix = label["/P"].get<std::string>();
    // qpdf's JSON can mark a text string with a leading "u:", which is not part of the label:
    // "u:i" has to become "i".
    if (prefix.rfind("u:", 0) == 0) prefix = prefix.substr(2);
  }
  // The dictionary is the one qpdf gives for this very page, so its start value is already the
  // page's own number and no offset within a range is added. Left out, it means 1.
  const int start = label.contains("/St") ? label["/St"].get<int>() : 1;
  const std::string style = label.contains("/S") ? label["/S"].get<std::string>() : "";
  if (style == "/D") return prefix + std::to_string(start);
  if (style == "/r") return prefix + Roman(start);
  // A dictionary without a numbering style has no number to show, so the label is the prefix
  // alone.
  return prefix;
}

// Run by mutool, it prints one JSON object with page indexes counted from 0. An annotation without
// /NM is listed as "", so it still counts as a note. The outline is walked depth first, each entry
// before its children, which flattens it into reading order; an entry without a target gets page
// -1.
const char kListScript[] = R"(
var doc = new Document(scriptArgs[0]);
var out = {pages: [], outline: []};
for (var i = 0; i < doc.countPages(); ++i) {
  var page = doc.loadPage(i);
  var b = page.bound();
  var links = page.getLinks().map(function (l) { return doc.resolveLink(l.uri).page; });
  var notes = page.getAnnotations().map(function (a) {
    var nm = a.getObject().get("NM");
    return nm.isNull() ? "" : nm.asString();
  });
  out.pages.push({w: b[2] - b[0], h: b[3] - b[1], links: links, notes: notes});
}
function walk(items) {
  if (!items) return;
  items.forEach(function (it) {
    out.outline.push({title: it.title, page: it.uri ? doc.resolveLink(it.uri).page : -1});
    walk(it.down);
  });
}
walk(doc.loadOutline());
print(JSON.stringify(out));
)";

// Asks each reader in turn and gathers the answers. The directory takes the text files mutool
// writes, and a second call with the same directory writes over those of the first, so each result
// has to be complete before the next call.
FileSeen Read(const std::string& path, const TempDir& dir) {
  FileSeen seen;
  // With PAGES_KEEP set in the environment, a copy of the file stays in /tmp after the temporary
  // directory is gone. The process id and a random number go into its name so that the copies of
  // several reads can lie side by side.
  if (getenv("PAGES_KEEP")) tovtest::RunQuiet("cp " + path + " /tmp/pe_last_" + std::to_string(getpid()) + std::to_string(rand()) + ".pdf");
  seen.qpdfClean = tovtest::RunQuiet("qpdf --check " + tovtest::ShellQuote(path)) == 0;
  // The first call gives the page count, which the second one needs: only with a page range does
  // pdfinfo print one size line for each page.
  std::istringstream info(tovtest::RunCapture("pdfinfo " + tovtest::ShellQuote(path)));
  for (std::string line; std::getline(info, line);)
    if (line.rfind("Pages:", 0) == 0) seen.pdfinfoPages = std::stoi(line.substr(6));
  if (seen.pdfinfoPages > 0) {
    std::istringstream sizes(tovtest::RunCapture("pdfinfo -f 1 -l " + std::to_string(seen.pdfinfoPages) + " " +
                                                 tovtest::ShellQuote(path)));
    for (std::string line; std::getline(sizes, line);) {
      const size_t at = line.find(" size: ");
      // The text searched for is seven characters long, so at + 7 is where the size begins: "Page
      // 1 size: 612 x 792 pts (letter)" leaves "612 x 792 pts (letter)".
      if (line.rfind("Page ", 0) == 0 && at != std::string::npos) seen.pdfinfoSizes.push_back(Trim(line.substr(at + 7)));
    }
  }
  // qpdf counts target pages from 1 and gives no number for an entry without a page; one is taken
  // off to match MuPDF's indexes, and the missing number becomes -1. Only the top level is read
  // here, which is the whole outline for the book, whose two entries have no children.
  const nlohmann::json outlines = tovtest::QpdfJson(path, "outlines");
  if (outlines.is_object())
    for (const auto& item : outlines["outlines"])
      seen.qpdfOutline.emplace_back(item["title"].get<std::string>(), item["destpageposfrom1"].is_number()
                                                                          ? item["destpageposfrom1"].get<int>() - 1
                                                                          : -1);

  // Parsing without exceptions turns bad output into a value that is no object. The early return
  // then leaves the page list empty, and ExpectFile stops at its size check.
  const nlohmann::json listed = nlohmann::json::parse(tovtest::MutoolRun(kListScript, {path}), nullptr, false);
  if (!listed.is_object()) return seen;
  const nlohmann::json pages = tovtest::QpdfJson(path, "pages");
  // mutool puts the page number, counted from 1, in place of %d, which is why the file read for
  // index i is text-(i + 1).txt.
  const std::string textPattern = dir.File("text-%d.txt");
  tovtest::RunQuiet("mutool draw -F txt -o " + tovtest::ShellQuote(textPattern) + " " + tovtest::ShellQuote(path));
  for (size_t i = 0; i < listed["pages"].size(); ++i) {
    const nlohmann::json& p = listed["pages"][i];
    PageSeen page;
    page.width = p["w"].get<double>();
    page.height = p["h"].get<double>();
    for (const auto& l : p["links"]) page.links.push_back(l.get<int>());
    for (const auto& n : p["notes"]) page.notes.push_back(n.get<std::string>());
    page.text = Trim(tovtest::ReadFile(dir.File("text-" + std::to_string(i + 1) + ".txt")));
    // If qpdf lists fewer pages than MuPDF, the label stays "" and the comparison fails instead of
    // reading past the list.
    if (pages.is_object() && i < pages["pages"].size())
      page.label = LabelOfQpdf(pages["pages"][i]["label"], static_cast<int>(i) + 1);
    seen.pages.push_back(page);
  }
  for (const auto& o : listed["outline"]) seen.outline.emplace_back(o["title"].get<std::string>(), o["page"].get<int>());
  return seen;
}

// Gives the first page with exactly this text, or -1, the value the readers' lists use for no
// page. The case table neither deletes nor repeats Bravo or Delta, the two words looked up, so the
// first match is the only one.
int IndexOfText(const FileSeen& seen, const std::string& text) {
  for (size_t i = 0; i < seen.pages.size(); ++i)
    if (seen.pages[i].text == text) return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------------------
// The operations
// ---------------------------------------------------------------------------

struct Case {
  // Becomes the last part of the test's name, where GoogleTest accepts only letters, digits and
  // underscores, and must be unique in its table.
  const char* name;
  std::function<int32_t(ITovPageEditor*)> run;
  // What GetUndoKind has to report once the operation is done.
  int32_t undoKind;
  std::vector<std::string> order;   // each page's text after the operation
  std::vector<std::string> labels;  // each page's label after it
  // The name of the note on each page ("" for none); a name ending in "~"
  // stands for any copy of it ("note-C~" and a number).
  std::vector<std::string> notes;
  // A page of another size than the book's 612 x 792: its index and size.
  int sizedPage = -1;
  // Read only for the page at sizedPage; with -1 no index matches and every page is held to 612 x
  // 792.
  double sizedWidth = 0, sizedHeight = 0;
};

// GoogleTest finds this by the argument's type and prints the name of a failing case; without it
// the message would show the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A width and height of 0 ask for the neighbouring page's size: the ruled page in the table below
// passes none and is expected at 612 x 792.
TovPageTemplate Template(int32_t kind, float spacing = 0, float w = 0, float h = 0) {
  return TovPageTemplate{kind, spacing, w, h};
}

// InsertPage takes the index of the page to insert after, -1 for the front, and MovePage's second
// index is where the page ends up: MovePage(0, 3) puts Alpha at index 3. Labels travel with their
// pages, so Alpha is still "i" there. A new page takes the label before it with "+", or at the
// front the label after it with "-"; a copy repeats its source's label.
const Case kCases[] = {
    {"InsertFirstBlank", [](ITovPageEditor* e) { return e->InsertPage(-1, nullptr); }, TOV_UNDO_INSERT,
     {"", "Alpha", "Bravo", "Charlie", "Delta", "Echo"}, {"i-", "i", "ii", "1", "2", "3"},
     {"", "", "", "note-C", "", ""}},
    {"InsertMiddleRuled",
     [](ITovPageEditor* e) {
       // The template is gone when the lambda returns, while the save and the undo come later, so
       // the editor must not need it after the call.
       const TovPageTemplate t = Template(TOV_PAGE_RULED, 24);
       return e->InsertPage(2, &t);
     },
     TOV_UNDO_INSERT, {"Alpha", "Bravo", "Charlie", "", "Delta", "Echo"}, {"i", "ii", "1", "1+", "2", "3"},
     {"", "", "note-C", "", "", ""}},
    {"InsertLastSquared",
     [](ITovPageEditor* e) {
       // Index 4 is the last page, the highest index an insert accepts in a book of five; the new
       // page becomes index 5.
       const TovPageTemplate t = Template(TOV_PAGE_SQUARED, 18);
       return e->InsertPage(4, &t);
     },
     TOV_UNDO_INSERT, {"Alpha", "Bravo", "Charlie", "Delta", "Echo", ""}, {"i", "ii", "1", "2", "3", "3+"},
     {"", "", "note-C", "", "", ""}},
    {"InsertDottedOfAGivenSize",
     [](ITovPageEditor* e) {
       // Inserted after index 0, the new page is index 1, which is the sizedPage of this row; the
       // other pages must keep 612 x 792.
       const TovPageTemplate t = Template(TOV_PAGE_DOTTED, 12, 300, 400);
       return e->InsertPage(0, &t);
     },
     TOV_UNDO_INSERT, {"Alpha", "", "Bravo", "Charlie", "Delta", "Echo"}, {"i", "i+", "ii", "1", "2", "3"},
     {"", "", "", "note-C", "", ""}, 1, 300, 400},
    {"DeleteFirst", [](ITovPageEditor* e) { return e->DeletePage(0); }, TOV_UNDO_DELETE,
     {"Bravo", "Charlie", "Delta", "Echo"}, {"ii", "1", "2", "3"}, {"", "note-C", "", ""}},
    {"DeleteLast", [](ITovPageEditor* e) { return e->DeletePage(4); }, TOV_UNDO_DELETE,
     {"Alpha", "Bravo", "Charlie", "Delta"}, {"i", "ii", "1", "2"}, {"", "", "note-C", ""}},
    {"DeleteTheAnnotatedPage", [](ITovPageEditor* e) { return e->DeletePage(2); }, TOV_UNDO_DELETE,
     {"Alpha", "Bravo", "Delta", "Echo"}, {"i", "ii", "2", "3"}, {"", "", "", ""}},
    {"MoveForward", [](ITovPageEditor* e) { return e->MovePage(0, 3); }, TOV_UNDO_MOVE,
     {"Bravo", "Charlie", "Delta", "Alpha", "Echo"}, {"ii", "1", "2", "i", "3"}, {"", "note-C", "", "", ""}},
    {"MoveBack", [](ITovPageEditor* e) { return e->MovePage(4, 1); }, TOV_UNDO_MOVE,
     {"Alpha", "Echo", "Bravo", "Charlie", "Delta"}, {"i", "3", "ii", "1", "2"}, {"", "", "", "note-C", ""}},
    {"DuplicateWithoutNotes", [](ITovPageEditor* e) { return e->DuplicatePage(2, 0); }, TOV_UNDO_DUPLICATE,
     {"Alpha", "Bravo", "Charlie", "Charlie", "Delta", "Echo"}, {"i", "ii", "1", "1", "2", "3"},
     {"", "", "note-C", "", "", ""}},
    {"DuplicateWithNotes", [](ITovPageEditor* e) { return e->DuplicatePage(2, TOV_DUPLICATE_ANNOTATIONS); },
     TOV_UNDO_DUPLICATE, {"Alpha", "Bravo", "Charlie", "Charlie", "Delta", "Echo"},
     {"i", "ii", "1", "1", "2", "3"}, {"", "", "note-C", "note-C~", "", ""}},
    {"DuplicateTheLinkedFromPage", [](ITovPageEditor* e) { return e->DuplicatePage(0, 0); }, TOV_UNDO_DUPLICATE,
     {"Alpha", "Alpha", "Bravo", "Charlie", "Delta", "Echo"}, {"i", "i", "ii", "1", "2", "3"},
     {"", "", "", "note-C", "", ""}},
};

// Every property that must hold for the expected order (pages of 612 x 792
// but sizedPage, of sizedWidth x sizedHeight).
void ExpectFile(const FileSeen& seen, const std::vector<std::string>& order, const std::vector<std::string>& labels,
                const std::vector<std::string>& notes, int sizedPage = -1, double sizedWidth = 0,
                double sizedHeight = 0) {
  EXPECT_TRUE(seen.qpdfClean);
  EXPECT_EQ(seen.pdfinfoPages, static_cast<int>(order.size()));
  // These two checks end the function when they fail, because the loop below indexes both lists by
  // the expected order.
  ASSERT_EQ(seen.pages.size(), order.size());
  ASSERT_EQ(seen.pdfinfoSizes.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i));
    const bool sized = static_cast<int>(i) == sizedPage;
    const double w = sized ? sizedWidth : 612, h = sized ? sizedHeight : 792;
    EXPECT_EQ(seen.pages[i].width, w);  // MuPDF
    EXPECT_EQ(seen.pages[i].height, h);
    std::ostringstream size;
    // A double holding a whole number prints without decimals, so 612 gives "612 x 792 pts", just
    // as pdfinfo writes it. Only the beginning is compared, since a paper name may follow.
    size << w << " x " << h << " pts";
    EXPECT_EQ(seen.pdfinfoSizes[i].rfind(size.str(), 0), 0u) << seen.pdfinfoSizes[i];  // Poppler ("... (letter)")
    EXPECT_EQ(seen.pages[i].text, order[i]);
    EXPECT_EQ(seen.pages[i].label, labels[i]);
    if (notes[i].empty()) {
      EXPECT_TRUE(seen.pages[i].notes.empty());
    } else {
      ASSERT_EQ(seen.pages[i].notes.size(), 1u);
      const std::string& want = notes[i];
      // A copy needs a name of its own: "note-C~1" passes for "note-C~", while "note-C" fails the
      // prefix check and a bare "note-C~" the length check.
      if (want.back() == '~') {
        EXPECT_EQ(seen.pages[i].notes[0].rfind(want, 0), 0u) << seen.pages[i].notes[0];
        EXPECT_GT(seen.pages[i].notes[0].size(), want.size());
      } else {
        EXPECT_EQ(seen.pages[i].notes[0], want);
      }
    }
    // Every copy of Alpha leads to Delta, wherever it went.
    if (order[i] == "Alpha") {
      // The target is looked up in the same file, so the expected index moves with Delta: after
      // MovePage(0, 3) Delta is at 2, and the link on Alpha at 3 must lead to 2.
      ASSERT_EQ(seen.pages[i].links.size(), 1u);
      EXPECT_EQ(seen.pages[i].links[0], IndexOfText(seen, "Delta"));
    } else {
      EXPECT_TRUE(seen.pages[i].links.empty());
    }
  }
  // The entries are checked by position, so an operation must neither drop nor reorder them: the
  // first stays Bravo's, the second Delta's.
  ASSERT_EQ(seen.outline.size(), 2u);
  EXPECT_EQ(seen.outline[0].second, IndexOfText(seen, "Bravo"));
  EXPECT_EQ(seen.outline[1].second, IndexOfText(seen, "Delta"));
  // qpdf reads the same targets.
  EXPECT_EQ(seen.qpdfOutline, seen.outline);
}

class PageOperation : public ::testing::TestWithParam<Case> {};

// Each case goes through two rounds of change, save and read: the operation first, then its undo.
// Both rounds use one open document, so the second save also shows that editing goes on correctly
// after the first.
TEST_P(PageOperation, SavedFileShowsTheNewOrderToEveryReaderAndUndoGivesTheBookBack) {
  const Case& c = GetParam();
  TempDir dir;
  const std::string path = dir.File("book.pdf");
  const std::string original = BookFixture();
  tovtest::WriteFile(path, original);
  ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path);
  ASSERT_NE(doc, nullptr);
  ITovPageEditor* editor = TovGetPageEditor(doc);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetDocument(), doc);

  ASSERT_EQ(c.run(editor), TOV_DONE);
  EXPECT_EQ(doc->GetPageCount(), static_cast<int32_t>(c.order.size()));
  // One operation leaves one undo record, however many objects it changed.
  EXPECT_EQ(editor->GetUndoCount(), 1);
  EXPECT_EQ(editor->GetUndoKind(), c.undoKind);
  // Without a path the save goes to the file the document was opened from, which is read back
  // next.
  ASSERT_EQ(doc->Save(nullptr), 1);
  const std::string saved = tovtest::ReadFile(path);
  // An update appended to the book, which stays its prefix.
  ASSERT_GT(saved.size(), original.size());
  EXPECT_EQ(saved.compare(0, original.size(), original), 0);
  {
    SCOPED_TRACE("after the operation");
    ExpectFile(Read(path, dir), c.order, c.labels, c.notes, c.sizedPage, c.sizedWidth, c.sizedHeight);
  }
  // The module reads its own change as the readers do.
  ITovDocumentReader* reader = TovGetReader()->GetDocumentReader(doc);
  ASSERT_NE(reader, nullptr);
  for (size_t i = 0; i < c.labels.size(); ++i) {
    tovchar_t label[32];
    reader->GetPageLabel(static_cast<int32_t>(i), label, 32);
    EXPECT_EQ(tovtest::U8(label), c.labels[i]) << "page " << i;
  }
  reader->Release();

  ASSERT_EQ(editor->Undo(), TOV_DONE);
  EXPECT_EQ(editor->GetUndoCount(), 0);
  // The only record has been used, and a further undo must report that rather than change
  // anything.
  EXPECT_EQ(editor->Undo(), TOV_E_NOTHING_TO_UNDO);
  // The file is judged by its content from here on: after the undo the readers must see the book
  // again, but its bytes need not equal the original's.
  ASSERT_EQ(doc->Save(nullptr), 1);
  {
    SCOPED_TRACE("after undo");
    ExpectFile(Read(path, dir), kNames, {"i", "ii", "1", "2", "3"}, {"", "", "note-C", "", ""});
  }
  editor->Release();
  doc->Release();
}

// Each row becomes a test of its own, named after its case, so that one can be run alone with a
// filter.
INSTANTIATE_TEST_SUITE_P(Table, PageOperation, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Refusals: nothing changes, in memory or in the file
// ---------------------------------------------------------------------------

struct Refusal {
  // Used as the test's name, under the same rules as the names of the operations above.
  const char* name;
  std::function<int32_t(ITovPageEditor*)> run;
  // The code the call must return. It may be TOV_DONE: a move onto its own place succeeds, and
  // still must leave no undo record and no change in the file.
  int32_t expected;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

// Every ordered comparison with NaN is false, so a test such as "spacing below the minimum" does
// not catch it; it needs a row of its own.
const float kNaN = std::nanf("");

// The book has page indexes 0 to 4. An insert accepts -1 to 4, so -2 and 5 are the nearest values
// outside; deleting, moving and duplicating accept 0 to 4, so -1 and 5 are.
const Refusal kRefusals[] = {
    {"InsertBeforeMinusOne", [](ITovPageEditor* e) { return e->InsertPage(-2, nullptr); }, TOV_E_INVALIDARG},
    {"InsertAfterTheEnd", [](ITovPageEditor* e) { return e->InsertPage(5, nullptr); }, TOV_E_INVALIDARG},
    {"UnknownTemplate",
     [](ITovPageEditor* e) {
       const TovPageTemplate t = Template(4);
       return e->InsertPage(0, &t);
     },
     TOV_E_INVALIDARG},
    {"SpacingTooSmall",
     [](ITovPageEditor* e) {
       const TovPageTemplate t = Template(TOV_PAGE_RULED, 1);
       return e->InsertPage(0, &t);
     },
     TOV_E_INVALIDARG},
    {"SpacingNaN",
     [](ITovPageEditor* e) {
       const TovPageTemplate t = Template(TOV_PAGE_RULED, kNaN);
       return e->InsertPage(0, &t);
     },
     TOV_E_INVALIDARG},
    {"OnlyOneSide",
     [](ITovPageEditor* e) {
       // A page size needs both sides or neither: 300 x 400 is taken as given and 0 x 0 means the
       // neighbour's size, but a single side has no meaning.
       const TovPageTemplate t = Template(TOV_PAGE_BLANK, 0, 300, 0);
       return e->InsertPage(0, &t);
     },
     TOV_E_INVALIDARG},
    {"SideTooLarge",
     [](ITovPageEditor* e) {
       const TovPageTemplate t = Template(TOV_PAGE_BLANK, 0, 300, 20000);
       return e->InsertPage(0, &t);
     },
     TOV_E_INVALIDARG},
    {"DeleteOutside", [](ITovPageEditor* e) { return e->DeletePage(5); }, TOV_E_INVALIDARG},
    {"DeleteNegative", [](ITovPageEditor* e) { return e->DeletePage(-1); }, TOV_E_INVALIDARG},
    {"MoveFromOutside", [](ITovPageEditor* e) { return e->MovePage(5, 0); }, TOV_E_INVALIDARG},
    {"MoveToOutside", [](ITovPageEditor* e) { return e->MovePage(0, -1); }, TOV_E_INVALIDARG},
    {"DuplicateOutside", [](ITovPageEditor* e) { return e->DuplicatePage(5, 0); }, TOV_E_INVALIDARG},
    {"DuplicateUnknownFlags", [](ITovPageEditor* e) { return e->DuplicatePage(0, 2); }, TOV_E_INVALIDARG},
    {"UndoWithoutRecord", [](ITovPageEditor* e) { return e->Undo(); }, TOV_E_NOTHING_TO_UNDO},
    {"MoveInPlace", [](ITovPageEditor* e) { return e->MovePage(2, 2); }, TOV_DONE},
};

class PageOperationRefused : public ::testing::TestWithParam<Refusal> {};

// Each row gets a fresh book, and the refused call is followed by a save. The file must then be
// the original byte for byte, so even an update without content, appended by that save, would fail
// the test.
TEST_P(PageOperationRefused, ChangesNothing) {
  TempDir dir;
  const std::string path = dir.File("book.pdf");
  const std::string original = BookFixture();
  tovtest::WriteFile(path, original);
  ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path);
  ASSERT_NE(doc, nullptr);
  ITovPageEditor* editor = TovGetPageEditor(doc);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(GetParam().run(editor), GetParam().expected);
  EXPECT_EQ(doc->GetPageCount(), 5);
  EXPECT_EQ(editor->GetUndoCount(), 0);
  // With no record there is no kind to name, and 0 stands for that.
  EXPECT_EQ(editor->GetUndoKind(), 0);
  EXPECT_EQ(doc->Save(nullptr), 1);
  EXPECT_EQ(tovtest::ReadFile(path), original);
  editor->Release();
  doc->Release();
}

INSTANTIATE_TEST_SUITE_P(Table, PageOperationRefused, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// A page the host holds (or anything made from one) keeps the operations
// away until it is released; then they work, and pages load afresh.
TEST(PageOperationRefused, WhileTheHostHoldsAPage) {
  TempDir dir;
  const std::string path = dir.File("book.pdf");
  tovtest::WriteFile(path, BookFixture());
  ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path);
  ASSERT_NE(doc, nullptr);
  ITovPageEditor* editor = TovGetPageEditor(doc);
  ASSERT_NE(editor, nullptr);

  // The page held is Delta, index 3. The insert and the delete tried below concern other places,
  // so their refusal shows that one held page blocks the whole document.
  ITovPage* page = doc->LoadPage(3);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(editor->MovePage(3, 0), TOV_E_PAGES_LOADED);
  EXPECT_EQ(editor->InsertPage(0, nullptr), TOV_E_PAGES_LOADED);
  // An object made from the page keeps the page loaded. Releasing the page alone is therefore not
  // enough, and the delete is refused until the text is released as well.
  ITovStructuredTextPage* text = page->CreateStructuredTextPage();
  ASSERT_NE(text, nullptr);
  page->Release();  // the structured text still holds it
  EXPECT_EQ(editor->DeletePage(0), TOV_E_PAGES_LOADED);
  text->Release();
  // None of the three refused calls may have done a part of its work.
  EXPECT_EQ(doc->GetPageCount(), 5);

  ASSERT_EQ(editor->MovePage(3, 0), TOV_DONE);
  // Index 0 was Alpha before the move; reading "Delta" here shows that loading follows the new
  // order.
  page = doc->LoadPage(0);
  ASSERT_NE(page, nullptr);
  ITovPageReader* pr = TovGetReader()->GetPageReader(page);
  ASSERT_NE(pr, nullptr);
  ITovText* words = pr->LoadText();
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(Trim(tovtest::U8(words->GetChars())), "Delta");
  words->Release();
  pr->Release();
  page->Release();
  editor->Release();
  doc->Release();
}

TEST(PageEditorExport, RefusesWhatIsNotALiveDocument) {
  EXPECT_EQ(TovGetPageEditor(nullptr), nullptr);
  TempDir dir;
  const std::string path = dir.File("book.pdf");
  tovtest::WriteFile(path, BookFixture());
  ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path);
  ASSERT_NE(doc, nullptr);
  ITovPage* page = doc->LoadPage(0);
  ASSERT_NE(page, nullptr);
  // A page passed as a document is not one.
  EXPECT_EQ(TovGetPageEditor(reinterpret_cast<ITovDocument*>(page)), nullptr);
  // The page has to go before the delete further down, which a held page would turn into
  // TOV_E_PAGES_LOADED.
  page->Release();
  // The editor holds the document: released last, it still works.
  ITovPageEditor* editor = TovGetPageEditor(doc);
  ASSERT_NE(editor, nullptr);
  doc->Release();
  EXPECT_EQ(editor->DeletePage(1), TOV_DONE);
  EXPECT_EQ(editor->GetDocument()->GetPageCount(), 4);
  editor->Release();
}

// A page inserted into a document of pages of several sizes takes the size
// of the page before it as it shows (turned), or the page after it when
// inserted first; the lines of a template are drawn on it and nowhere else.
TEST(PageOperationSizes, NewPagesTakeTheirNeighboursShownSize) {
  tovtest::DocSpec spec;
  spec.pages.resize(2);
  spec.pages[0].width = 300;
  spec.pages[0].height = 500;
  spec.pages[1].width = 400;
  spec.pages[1].height = 200;
  // Turned by 90 degrees, this 400 x 200 page shows as 200 x 400, the size a page inserted after
  // it must take.
  spec.pages[1].rotate = 90;
  TempDir dir;
  const std::string path = dir.File("sizes.pdf");
  tovtest::WriteFile(path, tovtest::MakePdf(spec));
  ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path);
  ASSERT_NE(doc, nullptr);
  ITovPageEditor* editor = TovGetPageEditor(doc);
  ASSERT_NE(editor, nullptr);
  const TovPageTemplate squared = Template(TOV_PAGE_SQUARED, 20);
  // The insert at the back comes first: one at the front would move the turned page from index 1
  // to 2, and index 1 would then mean another page.
  ASSERT_EQ(editor->InsertPage(1, &squared), TOV_DONE);   // after the turned page: 200 x 400
  ASSERT_EQ(editor->InsertPage(-1, &squared), TOV_DONE);  // first: as the first page, 300 x 500
  ASSERT_EQ(doc->Save(nullptr), 1);
  editor->Release();
  doc->Release();

  std::istringstream info(tovtest::RunCapture("pdfinfo -f 1 -l 4 " + tovtest::ShellQuote(path)));
  std::vector<std::string> sizes;
  for (std::string line; std::getline(info, line);) {
    const size_t at = line.find(" size: ");
    if (line.rfind("Page ", 0) == 0 && at != std::string::npos) sizes.push_back(Trim(line.substr(at + 7)));
  }
  // pdfinfo gives sizes without the rotation, so the turned page still reads 400 x 200, while the
  // new page after it is 200 x 400 in its own right. Whole strings are compared here, as no paper
  // name is expected after these sizes.
  const std::vector<std::string> expected = {"300 x 500 pts", "300 x 500 pts", "400 x 200 pts", "200 x 400 pts"};
  EXPECT_EQ(sizes, expected);
  EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + tovtest::ShellQuote(path)), 0);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// What one insert costs in the file
// ---------------------------------------------------------------------------

// A book of `pages` pages of one line of text each, its page tree with at
// most `fanout` kids a node (as pdfTeX writes it), or all pages under the
// root when fanout is at least pages (as qpdf writes it).
std::string BookOfPages(int pages, int fanout) {
  // Object number n is kept at index n - 1. The first three places are set aside, so the first
  // object added gets number 4.
  std::vector<std::string> objects(3);  // 1 catalog, 2 root, 3 font
  auto add = [&objects](const std::string& body) {
    objects.push_back(body);
    return static_cast<int>(objects.size());
  };
  auto R = [](int n) { return std::to_string(n) + " 0 R"; };
  objects[2] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  // Nodes bottom up: each level's nodes over the level below.
  std::vector<int> level;
  for (int i = 0; i < pages; ++i) {
    const std::string text = "BT /F1 14 Tf 72 700 Td (Page " + std::to_string(i + 1) + ") Tj ET";
    const int contents = add("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
    // A page's parent node does not exist yet; @P@ holds the place until the level above is built
    // and its number is known.
    level.push_back(add("<< /Type /Page /Parent @P@ /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                        "/Contents " +
                        R(contents) + " >>"));
  }
  // Holds the pages under each node of the current level, 1 for a page itself. /Count needs this
  // sum, not the number of direct kids.
  std::vector<int> counts(level.size(), 1);
  // Each round puts a level of parents over the last one until what is left fits under the root.
  // With 622 pages and a fanout of 10 the levels are 622, 63 and 7 nodes; with a fanout of 1000
  // the loop is not entered. The fanout must be at least 2, since with 1 a level would never get
  // smaller.
  while (level.size() > static_cast<size_t>(fanout)) {
    std::vector<int> up, upCounts;
    for (size_t i = 0; i < level.size(); i += static_cast<size_t>(fanout)) {
      std::string kids;
      int count = 0;
      // The node is added empty to get its number, which its kids need for /Parent; the body
      // follows once the kids and their pages have been counted.
      const int node = add("");
      for (size_t k = i; k < std::min(level.size(), i + static_cast<size_t>(fanout)); ++k) {
        kids += R(level[k]) + " ";
        count += counts[k];
        // This reference points into the vector, which may move its strings when it grows, so
        // nothing may be added while it is in use.
        std::string& child = objects[static_cast<size_t>(level[k]) - 1];
        child.replace(child.find("@P@"), 3, R(node));
      }
      // The node's own @P@ is filled in the next round, or with the root's number after the last
      // one.
      objects[static_cast<size_t>(node) - 1] =
          "<< /Type /Pages /Parent @P@ /Count " + std::to_string(count) + " /Kids [" + kids + "] >>";
      up.push_back(node);
      upCounts.push_back(count);
    }
    level = up;
    counts = upCounts;
  }
  std::string kids;
  for (int n : level) {
    kids += R(n) + " ";
    std::string& child = objects[static_cast<size_t>(n) - 1];
    // The nodes of the top level hang from object 2, the root of the page tree.
    child.replace(child.find("@P@"), 3, R(2));
  }
  objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
  objects[1] = "<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [" + kids + "] >>";
  std::string pdf = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // The offset is taken before the object is written, as the table must point to the object's
    // first byte.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  // The count is one more than the objects because the table begins with the free entry for number
  // 0.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  char line[32];
  for (size_t offset : offsets) {
    // An entry must be exactly 20 bytes, line end included: ten digits, a space, five digits, a
    // space, "n", a space and the newline.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

struct TreeCase {
  const char* name;
  int fanout;
  // Bytes an insert may append beyond 2 KB and its template: a flat tree's
  // one node is written again with every kid (about 9 bytes a page).
  int allowance;
};

class InsertCost : public ::testing::TestWithParam<TreeCase> {};

// Measures an insert in the middle of a larger book by the bytes the save appends. The new page's
// own content stream is measured apart and allowed for, so the limit applies to the rest of the
// update: the page object, the changed tree nodes and the file's closing parts.
TEST_P(InsertCost, OneInsertInA622PageBookAppendsAtMost2KbAndItsTemplate) {
  TempDir dir;
  const std::string path = dir.File("book.pdf");
  const std::string original = BookOfPages(622, GetParam().fanout);
  tovtest::WriteFile(path, original);
  // The book is put together by hand, so it is checked before the edit; a failure in the last
  // check then belongs to the insert.
  ASSERT_EQ(tovtest::RunQuiet("qpdf --check " + tovtest::ShellQuote(path)), 0);
  ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path);
  ASSERT_NE(doc, nullptr);
  ITovPageEditor* editor = TovGetPageEditor(doc);
  ASSERT_NE(editor, nullptr);
  const TovPageTemplate ruled = Template(TOV_PAGE_RULED, 24);
  // Inserted after index 300, the new page gets index 301, which readers counting from 1 call page
  // 302.
  ASSERT_EQ(editor->InsertPage(300, &ruled), TOV_DONE);
  ASSERT_EQ(doc->Save(nullptr), 1);
  editor->Release();
  doc->Release();

  const std::string saved = tovtest::ReadFile(path);
  // Only when the original is an unchanged prefix does the rest of the file equal the update.
  ASSERT_EQ(saved.compare(0, original.size(), original), 0);
  const std::string update = saved.substr(original.size());
  // The template: the new page's (page 302's) contents stream object, as appended.
  const std::string contents = tovtest::MutoolRun(
      "var d = new PDFDocument(scriptArgs[0]); print(d.findPage(301).get('Contents'));", {path});
  // The script prints a reference such as "1248 0 R"; stoi stops at the space and leaves the
  // object number, from which the object's opening words are built.
  const std::string head = std::to_string(std::stoi(contents)) + " 0 obj";
  const size_t from = update.find(head);
  ASSERT_NE(from, std::string::npos) << update.substr(0, 400);
  const size_t to = update.find("endobj", from);
  ASSERT_NE(to, std::string::npos);
  // The six added are the letters of "endobj", so the object is counted from its number to its
  // end.
  const size_t templateBytes = to + 6 - from;
  // For the flat tree this allows 2048 + 5598 = 7646 bytes besides the template, for the tree with
  // ten kids a node 2048.
  EXPECT_LE(update.size(), 2048 + templateBytes + static_cast<size_t>(GetParam().allowance))
      << "template " << templateBytes;
  EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + tovtest::ShellQuote(path)), 0);
  // Pages 301 to 303: the book's 301st, the new page, the book's 302nd.
  for (const auto& [number, words] : std::vector<std::pair<int, std::string>>{{301, "Page 301"}, {302, ""}, {303, "Page 302"}})
    EXPECT_EQ(Trim(tovtest::RunCapture("mutool draw -q -F txt -o - " + tovtest::ShellQuote(path) + " " +
                                       std::to_string(number))),
              words);
}

// A fanout of 1000 is more than 622 pages, so the root holds them all. A kid's reference such as
// "1247 0 R " takes nine bytes, and page object numbers end at 1247, so 622 * 9 covers the
// rewritten list of the book's pages.
const TreeCase kTrees[] = {
    {"NodesOfTenKids", 10, 0},
    {"AllPagesUnderTheRoot", 1000, 622 * 9},
};

INSTANTIATE_TEST_SUITE_P(Trees, InsertCost, ::testing::ValuesIn(kTrees),
                         [](const ::testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

}  // namespace
