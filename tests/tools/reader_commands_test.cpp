// SPDX-License-Identifier: AGPL-3.0-or-later
// The reader commands of the command-line host as a process: passwords on
// the commands that open files, toc, links, search, labels, the page text,
// and render --all-annotations; their JSON against the library and MuPDF.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/png_file.h"
#include "tests/tools/cli_run.h"

namespace {

using tovtest::ShellQuote;

// Builds a three-page PDF and an encrypted copy of it afresh for each test, then runs the
// command-line host on them as a child process. Run hands back exit status, output and error text;
// RunJson adds the checks that JSON output shares, so the tests look only at their own fields.
// Expected values come from the objects written in SetUp, from mutool's output for the same pages,
// or from pixels of rendered images. SetUp must finish first, since both paths are empty until
// then.
class ReaderCommands : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef TOVPDF_TEST_CLI
    // The skip returns from SetUp at this point and gtest then leaves out the test body, so the
    // code below needs no #else branch.
    GTEST_SKIP() << "the command-line host is not built";
#endif
    tovtest::DocSpec spec;
    // Each page holds "plotting" twice, once per line of text, which gives the search test its 3 x
    // 2 = 6 hits.
    for (int i = 0; i < 3; ++i) {
      tovtest::PageSpec p;
      p.content = tovtest::TextLine(72, 100, 792, 12, "Chapter " + std::to_string(i + 1) + " about plotting") +
                  tovtest::TextLine(72, 300, 792, 12, "more plotting here");
      spec.pages.push_back(p);
    }
    // Everything sits on the first page, so a range without page 1 lists no links. The stamp is
    // there to be left out: it is no link, and it shows only in the render with all annotations.
    spec.pages[0].annots = {
        "<< /Type /Annot /Subtype /Link /Rect [72 600 200 620] /Dest [@P2@ /XYZ 50 700 0] >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 560 200 580] /A << /S /URI /URI (https://example.org/) >> >>",
        "<< /Type /Annot /Subtype /Stamp /Rect [300 600 400 700] /AP << /N @AP@ >> >>",
    };
    spec.catalogExtra = [](tovtest::PdfBuilder& b) {
      // The numbers are reserved before any object is written because the outline root and its two
      // items refer to each other in both directions.
      const int outlines = b.Reserve(), one = b.Reserve(), two = b.Reserve();
      auto R = [](int n) { return std::to_string(n) + " 0 R"; };
      b.Set(outlines, "<< /First " + R(one) + " /Last " + R(two) + " >>");
      b.Set(one, "<< /Title (One) /Parent " + R(outlines) + " /Next " + R(two) + " /Dest [@P0@ /XYZ 0 792 0] >>");
      b.Set(two, "<< /Title (Two) /Parent " + R(outlines) + " /Prev " + R(one) + " /Dest [@P1@ /Fit] >>");
      // Label ranges start at page indexes counted from 0: lowercase roman from index 0, then
      // decimal with the prefix "p-" from index 1. The three pages are therefore i, p-1 and p-2.
      return "/Outlines " + R(outlines) + " /PageLabels << /Nums [0 << /S /r >> 1 << /S /D /P (p-) >>] >>";
    };
    std::string pdf = tovtest::MakePdf(spec);
    // The stamp's appearance: a red box (patched in: its object is appended).
    const std::string ap = "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Length 27 >>\nstream\n"
                           "1 0 0 rg 0 0 100 100 re f\n\nendstream";
    pdf = tovtest::RewritePdf(Replace(pdf, "@AP@", "999 0 R").replace(pdf.rfind("trailer"), 0,
                                                                     "999 0 obj\n" + ap + "\nendobj\n"),
                              "");
    pdf_ = dir_.File("book.pdf");
    tovtest::WriteFile(pdf_, pdf);
    locked_ = dir_.File("locked.pdf");
    int status = 0;
    // The user and the owner password differ, so the tests can show that either one opens the
    // file. qpdf also exits non-zero on mere warnings, so the assertion demands a cleanly read
    // input as well.
    tovtest::RunCapture("qpdf --encrypt user-pw owner-pw 256 -- " + ShellQuote(pdf_) + " " + ShellQuote(locked_),
                        &status);
    ASSERT_EQ(status, 0);
  }

  // Works on its own copy of the string and goes on searching after the inserted text, so a
  // replacement that contains the pattern is not replaced again. The pattern must not be empty: it
  // would match at every position and the loop would not end.
  static std::string Replace(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
  }

  tovtest::CliResult Run(const std::string& args, const std::string& input = "") {
    return tovtest::RunCli(dir_, args, input);
  }
  // Parsing is told not to throw, so broken output becomes a failed expectation that shows the
  // text. The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
  nlohmann::json RunJson(const std::string& args) {
    const tovtest::CliResult r = Run(args);
    EXPECT_EQ(r.status, 0) << args << "\n" << r.err;
    nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
    EXPECT_TRUE(j.is_object()) << args << "\n" << r.out;
    // Indexing a value that is not an object by key would throw, hence the guard.
    if (j.is_object()) {
      EXPECT_EQ(j["version"], 1);
    }
    return j;
  }

  tovtest::TempDir dir_;
  std::string pdf_, locked_;
};

TEST_F(ReaderCommands, PasswordsOnEveryCommandThatOpensAFile) {
  tovtest::WriteFile(dir_.File("pw.txt"), "user-pw\n");
  // The Windows line ending must not count as part of the password.
  tovtest::WriteFile(dir_.File("owner.txt"), "owner-pw\r\n");
  const std::string L = ShellQuote(locked_);
  const std::string png = ShellQuote(dir_.File("out.png"));
  struct Case {
    std::string password;  // options
    std::string input;     // standard input
    int status;
    // An empty message is found in any text, so such a case checks the status alone.
    const char* message;   // in standard error
  };
  const std::vector<Case> kCases = {
      {"", "", 1, "password-protected"},
      {"--password user-pw", "", 0, ""},
      {"--password owner-pw", "", 0, ""},
      {"--password Wr0ng-Secret", "", 1, "does not open"},
      {"--password-file " + ShellQuote(dir_.File("pw.txt")), "", 0, ""},
      {"--password-file " + ShellQuote(dir_.File("owner.txt")), "", 0, ""},
      {"--password-file -", "owner-pw\n", 0, ""},
      {"--password-file " + ShellQuote(dir_.File("none.txt")), "", 1, "password file"},
      {"--password user-pw --password-file -", "user-pw\n", 2, ""},
  };
  const std::vector<std::string> kCommands = {
      "info " + L, "text " + L + " --page 1", "toc " + L, "labels " + L, "links " + L,
      "search " + L + " plotting", "annots " + L, "render " + L + " -o " + png,
      "thumbs " + L + " " + ShellQuote(dir_.File("t-")),
  };
  // Every way of giving a password on one command; on each of the others,
  // none and the right one.
  for (const std::string& command : kCommands) {
    for (const Case& c : kCases) {
      // Compares the whole option string, so the case giving both options runs on the first
      // command only. That makes 9 runs for info and 2 for each of the 8 others, 25 in all.
      if (command != kCommands[0] && c.password != "" && c.password != "--password user-pw") continue;
      SCOPED_TRACE(command + " " + c.password);
      const tovtest::CliResult r = Run(command + " " + c.password, c.input);
      EXPECT_EQ(r.status, c.status) << r.err;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      // A password is never printed back.
      EXPECT_EQ(r.err.find("Wr0ng"), std::string::npos) << r.err;
      EXPECT_EQ(r.out.find("Wr0ng"), std::string::npos);
    }
  }
}

TEST_F(ReaderCommands, TocLinksLabelsAndSearchAsJson) {
  const std::string P = ShellQuote(pdf_);
  const nlohmann::json toc = RunJson("toc " + P + " --json");
  ASSERT_EQ(toc["outline"].size(), 2u);
  EXPECT_EQ(toc["outline"][0]["title"], "One");
  EXPECT_EQ(toc["outline"][0]["target"]["page"], 1);
  // JSON measures y down from the top of the page: the destination's 792 on a page 792 high
  // becomes 0. The /Fit destination below names no position, so its key is absent.
  EXPECT_EQ(toc["outline"][0]["target"]["y"], 0);
  EXPECT_EQ(toc["outline"][1]["target"]["page"], 2);
  EXPECT_FALSE(toc["outline"][1]["target"].contains("y"));

  const nlohmann::json links = RunJson("links " + P + " --json");
  ASSERT_EQ(links["links"].size(), 2u);
  EXPECT_EQ(links["links"][0]["page"], 1);
  // The rectangle is flipped the same way: bottom 600 and top 620 become 792 - 620 = 172 and 792 -
  // 600 = 192.
  EXPECT_EQ(links["links"][0]["rect"], nlohmann::json::array({72, 172, 200, 192}));
  EXPECT_EQ(links["links"][0]["target"]["page"], 3);
  EXPECT_EQ(links["links"][1]["target"]["uri"], "https://example.org/");
  EXPECT_EQ(RunJson("links " + P + " --pages 2-3 --json")["links"].size(), 0u);

  const nlohmann::json labels = RunJson("labels " + P + " --json");
  EXPECT_EQ(labels["hasLabels"], true);
  EXPECT_EQ(labels["labels"], nlohmann::json::parse(R"([{"page":1,"label":"i"},{"page":2,"label":"p-1"},{"page":3,"label":"p-2"}])"));

  // The whole document (background search) and page by page agree.
  const nlohmann::json all = RunJson("search " + P + " PLOTTING --json");
  // The phrase is in capitals and the pages have it in lower case, so this also shows that case is
  // ignored.
  EXPECT_EQ(all["count"], 6);
  ASSERT_EQ(all["hits"].size(), 6u);
  int perPage = 0;
  for (int page = 1; page <= 3; ++page) {
    const nlohmann::json one = RunJson("search " + P + " plotting --page " + std::to_string(page) + " --json");
    perPage += one["count"].get<int>();
    for (const auto& hit : one["hits"]) EXPECT_EQ(hit["page"], page);
  }
  EXPECT_EQ(perPage, 6);
  // Four corners, an x and a y for each.
  EXPECT_EQ(all["hits"][0]["quads"][0].size(), 8u);
  // The hits are printed into the document one at a time: the text is still
  // the document's one dump, key order and layout included (with no hit too).
  for (const char* phrase : {" PLOTTING", " nowhere-in-it"}) {
    const tovtest::CliResult text = Run("search " + P + phrase + " --json");
    // ordered_json keeps the keys as they were read; the plain json type would sort them and the
    // comparison would fail on order alone.
    EXPECT_EQ(text.out, nlohmann::ordered_json::parse(text.out).dump(2) + "\n") << phrase;
  }
  EXPECT_EQ(Run("search " + P + " ''").status, 2);
  EXPECT_EQ(Run("search " + P + " x --page 9").status, 2);
}

TEST_F(ReaderCommands, TextOfAPageAndOfTheDocumentEqualsMuPdf) {
  const std::string P = ShellQuote(pdf_);
  for (int page = 1; page <= 3; ++page) {
    std::string mu = tovtest::RunCapture("mutool draw -q -F txt -o - " + P + " " + std::to_string(page));
    // Keeps the subtraction below from wrapping around when mutool printed nothing.
    ASSERT_GE(mu.size(), 2u);
    mu.resize(mu.size() - 2);  // mutool ends a page with "\f\n"
    const tovtest::CliResult one = Run("text " + P + " --page " + std::to_string(page));
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.out, mu) << page;
  }
  // Several pages: mutool's output byte for byte, "\f\n" after each page
  // (they once ended in "\f" alone, a line short of mutool's).
  const struct {
    // The range "3,1" also checks that pages come out in the order asked for, not sorted.
    const char* pages;  // "": every page
    const char* range;  // mutool's
  } several[] = {{"", "1-3"}, {" --pages 2-3", "2-3"}, {" --pages 3,1", "3,1"}};
  for (const auto& c : several) {
    const tovtest::CliResult all = Run("text " + P + c.pages);
    EXPECT_EQ(all.status, 0) << c.pages;
    EXPECT_EQ(all.out, tovtest::RunCapture("mutool draw -q -F txt -o - " + P + " " + c.range)) << c.pages;
  }
  const nlohmann::json j = RunJson("text " + P + " --json");
  ASSERT_EQ(j["pages"].size(), 3u);
  EXPECT_EQ(j["pages"][1]["page"], 2);
  // Each line is a block of its own, so it ends in two line feeds; the form feed between pages is
  // not part of the JSON text.
  EXPECT_EQ(j["pages"][1]["text"], "Chapter 2 about plotting\n\nmore plotting here\n\n");
}

TEST_F(ReaderCommands, RenderWithEveryAnnotation) {
  const std::string P = ShellQuote(pdf_);
  const std::string plain = dir_.File("plain.png"), all = dir_.File("all.png");
  ASSERT_EQ(Run("render " + P + " -o " + ShellQuote(plain)).status, 0);
  ASSERT_EQ(Run("render " + P + " --all-annotations -o " + ShellQuote(all)).status, 0);
  int w = 0, h = 0, w2 = 0, h2 = 0;
  const std::vector<uint8_t> a = tovtest::ReadPngRgba(plain, &w, &h);
  const std::vector<uint8_t> b = tovtest::ReadPngRgba(all, &w2, &h2);
  // The offset below is computed from the first image's width and used on both, so both widths
  // must be 612, one pixel per point.
  ASSERT_EQ(w, 612);
  ASSERT_EQ(w2, 612);
  // The stamp (page space 300..400 x 92..192): white in render, red with every annotation.
  const size_t at = (static_cast<size_t>(150) * w + 350) * 4;
  EXPECT_EQ(a[at], 255);
  // Red is 255 in white and in red alike, so green is what tells the two images apart.
  EXPECT_EQ(a[at + 1], 255);
  EXPECT_EQ(b[at], 255);
  EXPECT_EQ(b[at + 1], 0);
  EXPECT_EQ(b[at + 2], 0);
}

}  // namespace
