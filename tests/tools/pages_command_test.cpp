// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf pages as a process: each action on a book of lettered pages, the
// page order read back by MuPDF (mutool draw -F txt) and the file checked
// by qpdf; wrong command lines leave the file alone with status 2.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"
#include "tests/tools/cli_run.h"

namespace {

using tovtest::ShellQuote;

// Builds small books, runs page and flatten commands on them as separate processes, and lets
// independent PDF tools judge the result. Each page carries one distinct word, so a page order can
// be written as a short string such as "Bee Cat Ant" and compared at once. The parameterized test
// covers changes saved into the file itself, and the two tests after it cover writing to a second
// file.
std::string Letters() {
  tovtest::DocSpec spec;
  for (const char* word : {"Ant", "Bee", "Cat"}) {
    tovtest::PageSpec p;
    p.content = tovtest::TextLine(72, 100, 792, 14, word);
    spec.pages.push_back(p);
  }
  return tovtest::MakePdf(spec);
}

// Each page's text, blank pages as "-", for as many pages as pdfinfo counts.
std::string Order(const std::string& path) {
  const std::string info = tovtest::RunCapture("pdfinfo " + ShellQuote(path));
  const size_t at = info.find("Pages:");
  // No expected order is "?", so a file that pdfinfo cannot count fails the comparison instead of
  // throwing in stoi.
  if (at == std::string::npos) return "?";
  // Skips the six characters of "Pages:"; stoi passes over the blanks before the number.
  const int pages = std::stoi(info.substr(at + 6));
  std::string order;
  for (int i = 1; i <= pages; ++i) {
    const std::string text =
        tovtest::RunCapture("mutool draw -q -F txt -o - " + ShellQuote(path) + " " + std::to_string(i));
    std::string word;
    // Drops spaces, line ends and the form feed that mutool puts after a page, so a blank page
    // leaves an empty word.
    for (char c : text)
      if (c > ' ') word += c;
    order += (order.empty() ? "" : " ") + (word.empty() ? std::string("-") : word);
  }
  return order;
}

// One command line with its expected outcome. The test compares order only when status is 0; for a
// refusal it compares the bytes of the file instead.
struct Line {
  const char* args;  // after "pages FILE"
  int status;
  const char* order;  // of the saved file ("" : unchanged)
};

// --after 0 inserts before the first page, and --to is the place the page has afterwards: moving 1
// to 3 gives Bee Cat Ant. The refused rows include a page or option value out of bounds, an option
// missing or belonging to another action, an unknown action, and --save together with -o.
const Line kLines[] = {
    {"insert --after 0 --save", 0, "- Ant Bee Cat"},
    {"insert --after 3 --template dotted --spacing 10 --save", 0, "Ant Bee Cat -"},
    {"insert --after 1 --template squared --size 300x300 --save", 0, "Ant - Bee Cat"},
    {"delete 1 --save", 0, "Bee Cat"},
    {"delete N --save", 0, "Ant Bee"},
    {"move 1 --to 3 --save", 0, "Bee Cat Ant"},
    {"move N --to 1 --save", 0, "Cat Ant Bee"},
    {"duplicate 2 --save", 0, "Ant Bee Bee Cat"},
    {"duplicate 2 --with-notes --save", 0, "Ant Bee Bee Cat"},
    {"insert --after 4 --save", 2, ""},
    {"insert --after 1 --template wavy --save", 2, ""},
    {"insert --after 1 --spacing 2 --save", 2, ""},
    {"delete 4 --save", 2, ""},
    {"move 1 --save", 2, ""},
    {"delete 1 --to 2 --save", 2, ""},
    {"rotate 1 --save", 2, ""},
    {"delete 1 --save -o copy.pdf", 2, ""},
};

// GoogleTest finds this overload through the type's namespace and names a failing case by its
// arguments; otherwise it would print the raw bytes of the struct.
void PrintTo(const Line& l, std::ostream* os) { *os << l.args; }

class PagesCommand : public ::testing::TestWithParam<Line> {};

TEST_P(PagesCommand, ChangesThePagesOrLeavesTheFile) {
#ifndef TOVPDF_TEST_CLI
  // Returns from the test here. What follows the #endif is still compiled without the host, but
  // not run.
  GTEST_SKIP() << "the command-line host is not built";
#endif
  tovtest::TempDir dir;
  const std::string path = dir.File("book.pdf");
  const std::string original = Letters();
  tovtest::WriteFile(path, original);
  const tovtest::CliResult r = tovtest::RunCli(dir, "pages " + ShellQuote(path) + " " + GetParam().args);
  EXPECT_EQ(r.status, GetParam().status) << r.out << r.err;
  if (GetParam().status != 0) {
    // A refused command must not even rewrite the file with equal content in another form: the
    // comparison is byte for byte.
    EXPECT_EQ(tovtest::ReadFile(path), original);
    return;
  }
  EXPECT_EQ(Order(path), GetParam().order);
  EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + ShellQuote(path)), 0);
  // The saved file must begin with all the bytes of the original, so --save may only append to it,
  // as an incremental update does.
  EXPECT_EQ(tovtest::ReadFile(path).compare(0, original.size(), original), 0);
}

// Makes each row a test of its own, with its own temporary folder and a fresh book, so the rows do
// not depend on their order.
INSTANTIATE_TEST_SUITE_P(Lines, PagesCommand, ::testing::ValuesIn(kLines));

TEST(PagesCommandCopy, WritesTheChangedCopyAndLeavesTheFile) {
#ifndef TOVPDF_TEST_CLI
  GTEST_SKIP() << "the command-line host is not built";
#endif
  tovtest::TempDir dir;
  const std::string path = dir.File("book.pdf");
  const std::string copy = dir.File("copy.pdf");
  tovtest::WriteFile(path, Letters());
  const tovtest::CliResult r =
      tovtest::RunCli(dir, "pages " + ShellQuote(path) + " move 3 --to 1 -o " + ShellQuote(copy));
  ASSERT_EQ(r.status, 0) << r.err;
  // Builds the book a second time to compare, which relies on the same spec giving the same bytes.
  EXPECT_EQ(tovtest::ReadFile(path), Letters());
  EXPECT_EQ(Order(copy), "Cat Ant Bee");
  EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + ShellQuote(copy)), 0);
}

}  // namespace

namespace {

// tovpdf flatten: the copy has no annotation left of the flattened kinds
// (MuPDF lists none), FILE keeps its bytes, and -o naming FILE is refused.
TEST(FlattenCommand, WritesTheCopyAndNeverReplacesTheBook) {
#ifndef TOVPDF_TEST_CLI
  GTEST_SKIP() << "the command-line host is not built";
#endif
  tovtest::TempDir dir;
  const std::string path = dir.File("book.pdf");
  tovtest::DocSpec spec;
  spec.pages.resize(1);
  spec.pages[0].content = tovtest::TextLine(72, 100, 792, 14, "Ant");
  // The square has a colour and a rectangle but no appearance stream of its own.
  spec.pages[0].annots = {"<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] /C [1 0 0] >>"};
  const std::string original = tovtest::MakePdf(spec);
  tovtest::WriteFile(path, original);
  const std::string copy = dir.File("shared.pdf");
  const tovtest::CliResult r = tovtest::RunCli(dir, "flatten " + ShellQuote(path) + " -o " + ShellQuote(copy));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("1 annotation drawn"), std::string::npos) << r.out;
  EXPECT_EQ(tovtest::ReadFile(path), original);
  const std::string listed = tovtest::MutoolRun(
      "var d = new Document(scriptArgs[0]); print(d.loadPage(0).getAnnotations().length);", {copy});
  // The printed count is followed by a line end, so only the first character is compared; a count
  // above zero cannot begin with 0.
  EXPECT_EQ(listed.substr(0, 1), "0");
  EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + ShellQuote(copy)), 0);

  // Naming the input as the output is a usage error, and the book must survive the attempt.
  const tovtest::CliResult same = tovtest::RunCli(dir, "flatten " + ShellQuote(path) + " -o " + ShellQuote(path));
  EXPECT_EQ(same.status, 2);
  EXPECT_EQ(tovtest::ReadFile(path), original);
}

}  // namespace
