// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf note and tovpdf textbox: a sticky note and a text box written with
// -o, --save and --json, read back by MuPDF's tools and qpdf; wrong command
// lines refused with status 2 and every file left as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/files.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"
#include "tests/tools/cli_run.h"

namespace {

// Runs the command-line host on a small two-page PDF and judges it from outside, by exit status,
// standard output and what MuPDF and qpdf read in the file. SetUp writes the book into a temporary
// directory; each test then quotes its paths with Q, passes one command line at a time to RunCli,
// and the writing tests read the result back through Annotations. GoogleTest builds a new fixture
// for each test, so a book changed by --save is not seen by the next one.
class TypedNoteCommands : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef TOVPDF_TEST_CLI
    // GTEST_SKIP returns from SetUp and GoogleTest then leaves out the test body, so no test runs
    // with an empty pdf_.
    GTEST_SKIP() << "the command-line host is not built";
#else
    tovtest::DocSpec spec;
    tovtest::PageSpec page;
    page.width = 300;
    page.height = 200;
    page.content = tovtest::TextLine(20, 40, 200, 12, "Words under the notes");
    spec.pages = {page, page};
    pdf_ = dir_.File("book.pdf");
    tovtest::WriteFile(pdf_, tovtest::MakePdf(spec));
#endif
  }
  std::string Q(const std::string& path) const { return tovtest::ShellQuote(path); }
  // What MuPDF reads of page `page` (from 1): each annotation's subtype,
  // contents and /Rect, one per line.
  std::string Annotations(const std::string& path, int page = 1) {
    // MuPDF counts pages from 0, hence the minus 1 in the script. A page without annotations
    // prints nothing, which gives an empty string.
    return tovtest::MutoolRun(R"(
var doc = new Document(scriptArgs[0]), annots = doc.loadPage(parseInt(scriptArgs[1]) - 1).getAnnotations();
for (var i = 0; i < annots.length; ++i) {
  var o = annots[i].getObject();
  print(annots[i].getType() + "|" + annots[i].getContents() + "|" + o.get("Rect"));
}
)", {path, std::to_string(page)});
  }
  tovtest::TempDir dir_;
  std::string pdf_;
};

TEST_F(TypedNoteCommands, NoteWritesAStickyNoteToACopy) {
  const std::string out = dir_.File("noted.pdf");
  const std::string before = tovtest::ReadFile(pdf_);
  tovtest::CliResult r = tovtest::RunCli(
      dir_, "note " + Q(pdf_) + " --page 2 --at 40,30 --text 'Call Ada — Grüße' --icon Comment -o " + Q(out));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("note "), std::string::npos) << r.out;
  EXPECT_EQ(tovtest::ReadFile(pdf_), before);
  EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + Q(out)), 0);
  // Page 2 (PDF y = 200 - page y): the icon is 20 points square.
  EXPECT_EQ(Annotations(out, 2), "Text|Call Ada — Grüße|[40 150 60 170]\n");
  // The other page must stay bare: this catches a --page that is ignored or counted from 0.
  EXPECT_EQ(Annotations(out, 1), "");
}

TEST_F(TypedNoteCommands, TextboxWithJsonAndSave) {
  // There is no -o here: --save puts the result into pdf_ itself, so the checks below read that
  // file.
  tovtest::CliResult r = tovtest::RunCli(
      dir_, "textbox " + Q(pdf_) + " --rect 20,60,200,120 --text 'Typed by hand' --size 10 --border 0 "
                                   "--color 0,0,200 --json --save");
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json out = nlohmann::json::parse(r.out);
  EXPECT_EQ(out["version"], 1);
  EXPECT_EQ(out["page"], 1);
  EXPECT_EQ(out["kind"], "textbox");
  EXPECT_EQ(out["index"], 0);
  EXPECT_EQ(out["name"].get<std::string>().size(), 36u);
  // The record, word by word: the text box's tag first and last.
  const std::string record = out["record"];
  EXPECT_EQ(record.substr(0, 8), "786f6274") << record;
  EXPECT_EQ(record.substr(record.size() - 8), "786f6274") << record;
  EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + Q(pdf_)), 0);
  // The y values of --rect run down from the top of the page: 120 becomes 200 - 120 = 80 and 60
  // becomes 200 - 60 = 140, while x stays.
  EXPECT_EQ(Annotations(pdf_), "FreeText|Typed by hand|[20 80 200 140]\n");
  // Its appearance is text that MuPDF reads.
  int status = -1;
  const std::string text = tovtest::RunCapture("mutool draw -q -F txt -o - " + Q(pdf_) + " 1", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(text.find("Typed by hand"), std::string::npos) << text;
}

TEST_F(TypedNoteCommands, WrongCommandLinesChangeNothing) {
  const std::string out = dir_.File("never.pdf");
  const std::string before = tovtest::ReadFile(pdf_);
  // BOOK and OUT are placeholders filled in by the loop. A new row should hold a single fault, or
  // it no longer shows which check refused it; --page 3, for instance, fails because the book has
  // two pages.
  const char* const wrong[] = {
      "note BOOK --at 40 --text x -o OUT",
      "note BOOK --at 40,nan --text x -o OUT",
      "note BOOK --text x -o OUT",
      "note BOOK --at 40,30 -o OUT",
      "note BOOK --at 40,30 --text x --icon 'No te' -o OUT",
      "note BOOK --at 40,30 --text x --color 300,0,0 -o OUT",
      "note BOOK --at 40,30 --text x --json -o -",
      "note BOOK --page 3 --at 40,30 --text x -o OUT",
      "textbox BOOK --rect 20,60,200 --text x -o OUT",
      "textbox BOOK --rect 200,60,20,120 --text x -o OUT",
      "textbox BOOK --rect 20,120,200,60 --text x -o OUT",
      "textbox BOOK --rect 20,60,200,120 --text x --size 0 -o OUT",
      "textbox BOOK --rect 20,60,200,120 --text x --size 145 -o OUT",
      "textbox BOOK --rect 20,60,200,120 --text x --border 13 -o OUT",
  };
  for (std::string line : wrong) {
    SCOPED_TRACE(line);
    line.replace(line.find("BOOK"), 4, Q(pdf_));
    // The row with "-o -" has no OUT, and replace would throw on npos.
    const size_t at = line.find("OUT");
    if (at != std::string::npos) line.replace(at, 3, Q(out));
    const tovtest::CliResult r = tovtest::RunCli(dir_, line);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_FALSE(tovtest::HaveFile(out));
  }
  EXPECT_EQ(tovtest::ReadFile(pdf_), before);
}

}  // namespace
