// SPDX-License-Identifier: AGPL-3.0-or-later
// The command-line host as a user meets it when something is wrong: every
// failing command leaves the files it was given, and the files it would have
// written, byte for byte as they were, with no temporary file behind; each
// kind of error has its own message and its exit status (1: the work
// failed, 2: the command line is wrong).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"
#include "tests/tools/cli_run.h"

namespace {

namespace fs = std::filesystem;

// Every file under the folder, by its path relative to it, with its bytes
// ("<folder>" for a folder).
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    files[name] = entry.is_directory() ? "<folder>" : tovtest::ReadFile(entry.path().string());
  }
  return files;
}

class CliFailures : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef TOVPDF_TEST_CLI
    GTEST_SKIP() << "the command-line host is not built";
#else
    tovtest::DocSpec spec;
    tovtest::PageSpec text;
    text.width = 300;
    text.height = 200;
    text.content = tovtest::TextLine(20, 50, 200, 12, "Some words to mark");
    spec.pages = {text, text};
    book_ = tovtest::MakePdf(spec);
    tovtest::WriteFile(dir_.File("book.pdf"), book_);
    // Outputs that exist before the command: not even PDF or PNG, so that
    // any write shows.
    tovtest::WriteFile(dir_.File("copy.pdf"), "an existing copy");
    tovtest::WriteFile(dir_.File("picture.png"), "an existing picture");
    tovtest::WriteFile(dir_.File("out.pdf"), "an existing output");
    tovtest::WriteFile(dir_.File("book.txt"), book_);
    tovtest::WriteFile(dir_.File("notes.txt"), "a text, not a PDF");
    tovtest::WriteFile(dir_.File("locked.pdf"), tovtest::EncryptPdf(book_, "secret"));
    tovtest::DocSpec empty;
    empty.emptyPageTree = true;
    tovtest::WriteFile(dir_.File("empty.pdf"), tovtest::MakePdf(empty));
    tovtest::WriteFile(dir_.File("damaged.pdf"), "%PDF-1.7\nthis is no PDF at all\n");
    fs::create_directory(dir_.File("folder.pdf"));
    fs::create_directory(dir_.File("nopictures"));
    tovtest::WriteFile(dir_.File("nopictures/notes.txt"), "no picture here");
    fs::create_directory(dir_.File("badpictures"));
    tovtest::WriteFile(dir_.File("badpictures/scan.png"), "not a PNG");
#endif
  }

  // The command with {d} standing for the fixture folder.
  std::string Args(std::string args) const {
    for (size_t at; (at = args.find("{d}")) != std::string::npos;) args.replace(at, 3, dir_.path());
    return args;
  }

  tovtest::TempDir dir_;
  std::string book_;
};

struct FailureCase {
  const char* args;
  int status;
  const char* message;  // a part of what standard error says
};

TEST_F(CliFailures, FailedCommandsLeaveEveryFileAsItWas) {
  const FailureCase cases[] = {
      // A bad record, a width that is no number and a mark that selects
      // nothing once overwrote the copy before the edit was tried.
      {"save {d}/book.pdf --record zzzz -o {d}/copy.pdf", 2, "--record takes 32-bit words in hex"},
      {"save {d}/book.pdf --record '696e6b61 00000007' -o {d}/copy.pdf", 1, "record 1 was refused"},
      {"save {d}/book.pdf --record '696e6b61 00000007'", 1, "record 1 was refused"},
      {"ink {d}/book.pdf --points '10,10 90,40' --width nan -o {d}/copy.pdf", 2,
       "--width takes a number more than 0 and at most 100, not 'nan'"},
      {"ink {d}/book.pdf --points '10,10 90,40' --width -3 --save", 2, "not -3"},
      {"ink {d}/book.pdf --points '10,10 90,40' --width 1e9 -o {d}/copy.pdf", 2, "not 1e9"},
      {"ink {d}/book.pdf --points '10,10 90' -o {d}/copy.pdf", 2, "x,y pairs"},
      {"ink {d}/book.pdf --points '10,10 1e40,3' -o {d}/copy.pdf", 2, "outside what a 32-bit float holds"},
      {"ink {d}/book.pdf --points @{d}/missing.txt -o {d}/copy.pdf", 1, "cannot read {d}/missing.txt"},
      {"ink {d}/book.pdf --points '10,10 90,40' --color 300,0,0 -o {d}/copy.pdf", 2, "from 0 to 255"},
      {"ink {d}/book.pdf --page 3 --points '10,10 90,40' -o {d}/copy.pdf", 2,
       "page 3 is outside the document, which has pages 1 to 2"},
      {"ink {d}/book.pdf --points '10,10 90,40' -o {d}/picture.png", 2, "-o takes a name ending in .pdf"},
      {"ink {d}/book.pdf --points '10,10 90,40' --save -o {d}/copy.pdf", 2, "not both"},
      {"ink {d}/book.pdf --points '10,10 90,40' -o {d}/copy.pdf --png {d}/no/such/folder.png", 1,
       "the folder {d}/no/such does not exist"},
      {"mark {d}/book.pdf --kind highlight --from 200,150 --to 250,150 -o {d}/copy.pdf", 1, "no text between"},
      {"mark {d}/book.pdf --kind highlight --from 200,150 --to 250,150 --save --png {d}/picture.png", 1,
       "no text between"},
      {"mark {d}/book.pdf --kind squiggly --from 20,45 --to 90,45 --save", 2, "--kind takes highlight"},
      {"erase {d}/book.pdf --points '10,10' --save", 2, "at least two points"},
      {"render {d}/book.pdf --page 3 -o {d}/picture.png", 2, "page 3 is outside the document"},
      {"render {d}/book.pdf --page 0 -o {d}/picture.png", 2, "there is no page 0"},
      {"render {d}/book.pdf --zoom -1 -o {d}/picture.png", 2,
       "--zoom takes a number more than 0 and at most 64, not -1"},
      {"render {d}/book.pdf --zoom 1e40 -o {d}/picture.png", 2, "not 1e40"},
      {"render {d}/book.pdf --zoom 2 -r 144 -o {d}/picture.png", 2, "not several"},
      {"render {d}/book.pdf -w 0 -o {d}/picture.png", 2, "-w (--width) takes a number from 1 to 100000"},
      {"render {d}/book.pdf -o {d}/copy.pdf", 2, "-o takes a name ending in .png"},
      {"render {d}/book.pdf -o {d}/folder.pdf", 2, "-o takes a name ending in .png"},
      {"render {d}/missing.pdf -o {d}/picture.png", 1, "{d}/missing.pdf: no such file"},
      {"images2pdf {d}/nopictures {d}/out.pdf", 1, "no picture in {d}/nopictures"},
      {"images2pdf {d}/badpictures {d}/out.pdf", 1, "could be read as a picture: nothing written"},
      {"images2pdf {d}/missing {d}/out.pdf", 1, "{d}/missing: no such folder"},
      {"images2pdf {d}/nopictures/notes.txt {d}/out.pdf", 1, "could be read as a picture: nothing written"},
      {"thumbs {d}/book.pdf {d}/no/such/page-", 1, "the folder {d}/no/such does not exist"},
      {"text {d}/book.pdf --from 1,2", 2, "give both --from and --to"},
      {"annots {d}/book.pdf --pages 2-1,", 2, "an empty item"},
  };
  const std::map<std::string, std::string> before = Snapshot(dir_.path());
  for (const FailureCase& c : cases) {
    const std::string args = Args(c.args);
    const tovtest::CliResult r = tovtest::RunCli(dir_, args);
    EXPECT_EQ(r.status, c.status) << args << "\n" << r.err;
    EXPECT_NE(r.err.find(Args(c.message)), std::string::npos) << args << "\n" << r.err;
    // Every file as it was, and nothing new (no temporary file left).
    EXPECT_TRUE(Snapshot(dir_.path()) == before) << args;
  }
}

TEST_F(CliFailures, EachErrorHasItsOwnMessage) {
  const FailureCase cases[] = {
      {"info {d}/missing.pdf", 1, "{d}/missing.pdf: no such file"},
      {"info {d}/folder.pdf", 1, "{d}/folder.pdf is a folder, not a PDF file"},
      // Any name opens when the bytes are a PDF (book.txt is one); a text does not.
      {"info {d}/notes.txt", 1, "{d}/notes.txt cannot be opened as a PDF"},
      {"info {d}/locked.pdf", 1, "{d}/locked.pdf is password-protected"},
      {"info {d}/empty.pdf", 1, "{d}/empty.pdf has no pages"},
      {"info {d}/damaged.pdf", 1, "{d}/damaged.pdf cannot be opened as a PDF"},
      {"", 2, "no command given"},
      {"frobnicate {d}/book.pdf", 2, "unknown command 'frobnicate'"},
      {"info {d}/book.pdf --frobnicate", 2, "--frobnicate"},
      {"info", 2, "FILE is required"},
      {"render {d}/book.pdf", 2, "--output is required"},
      {"info {d}/book.pdf --pages 5", 2, "--pages: page 5 is outside the document, which has pages 1 to 2"},
      {"info {d}/book.pdf --pages 1.5", 2, "'1.5' is not a page"},
      {"text {d}/book.pdf --page 1-2", 2, "give one page here"},
  };
  for (const FailureCase& c : cases) {
    const std::string args = Args(c.args);
    const tovtest::CliResult r = tovtest::RunCli(dir_, args);
    EXPECT_EQ(r.status, c.status) << args << "\n" << r.err;
    EXPECT_NE(r.err.find(Args(c.message)), std::string::npos) << args << "\n" << r.err;
    EXPECT_EQ(r.out, "") << args;
  }
  // The version is no error, and neither is help.
  tovtest::CliResult r = tovtest::RunCli(dir_, "--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.compare(0, 7, "tovpdf "), 0) << r.out;
  r = tovtest::RunCli(dir_, "ink --help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Example:"), std::string::npos);
}

}  // namespace

namespace {

// The README's table of commands says what `tovpdf --help` says, and every
// command's help has an example and names its values in words.
TEST(CliHelp, AgreesWithTheReadme) {
#if !defined(TOVPDF_TEST_CLI) || !defined(TOVPDF_TEST_README)
  GTEST_SKIP() << "the command-line host is not built";
#else
  tovtest::TempDir dir;
  const tovtest::CliResult help = tovtest::RunCli(dir, "--help");
  ASSERT_EQ(help.status, 0);
  const std::string readme = tovtest::ReadFile(TOVPDF_TEST_README);
  const size_t commands = help.out.find("Commands:\n");
  ASSERT_NE(commands, std::string::npos) << help.out;
  int seen = 0;
  for (size_t at = commands + 10; at < help.out.size();) {
    const size_t end = help.out.find('\n', at);
    const std::string line = help.out.substr(at, end - at);
    at = end + 1;
    if (line.empty()) break;
    // "  name      Sentence."
    const size_t nameStart = line.find_first_not_of(' ');
    const size_t nameEnd = line.find(' ', nameStart);
    const std::string name = line.substr(nameStart, nameEnd - nameStart);
    const std::string sentence = line.substr(line.find_first_not_of(' ', nameEnd));
    const size_t row = readme.find("| `tovpdf " + name + " ");
    ASSERT_NE(row, std::string::npos) << name << " has no row in the README";
    const std::string rowText = readme.substr(row, readme.find('\n', row) - row);
    EXPECT_NE(rowText.find("| " + sentence + " |"), std::string::npos) << name << ": " << rowText;
    ++seen;

    const tovtest::CliResult own = tovtest::RunCli(dir, name + " --help");
    EXPECT_EQ(own.status, 0) << name;
    EXPECT_NE(own.out.find(sentence), std::string::npos) << name;
    EXPECT_NE(own.out.find("Example:\n  tovpdf " + name + " "), std::string::npos) << name;
    EXPECT_NE(own.out.find("Exit status:"), std::string::npos) << name;
    // CLI11's type names are no words for a user.
    for (const char* jargon : {"TEXT", "FLOAT", "INT", "UINT", "FILE:", ":FILE", "POSITIVE", "REQUIRED"})
      EXPECT_FALSE(std::regex_search(own.out, std::regex(std::string("\\b") + jargon + "\\b")))
          << name << " help says " << jargon;
  }
  EXPECT_GT(seen, 0);
#endif
}

}  // namespace
