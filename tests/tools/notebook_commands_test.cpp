// SPDX-License-Identifier: AGPL-3.0-or-later
// The notebook's parts of the command-line host: erase --partial cuts a
// stroke and reports the change, annots --all lists every annotation
// whatever program made it; the files read back by qpdf and Poppler.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/files.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/poppler.h"
#include "tests/tools/cli_run.h"

namespace {

// Every test starts from a fresh book of one 300 by 200 page holding a single Text note, written
// by SetUp into the fixture's own temporary folder. The tests chain commands: the PDF that ink
// writes becomes the input of erase or annots, and the JSON of one command is compared with that
// of the next. Rendering at 72 dpi makes one pixel equal one point, so the coordinates given to
// the commands serve as pixel positions too.
class NotebookCommands : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef TOVPDF_TEST_CLI
    // A skip raised in SetUp also keeps the test body from running, so no test sees an empty pdf_.
    GTEST_SKIP() << "the command-line host is not built";
#else
    tovtest::DocSpec spec;
    tovtest::PageSpec page;
    page.width = 300;
    page.height = 200;
    // The note has a name (/NM) of its own but was not made by the host, which is why its id is
    // expected to be null later on.
    page.annots = {"<< /Type /Annot /Subtype /Text /Rect [20 150 40 170] /Contents (Call Bob) /T (Eve) "
                   "/NM (eve-1) >>"};
    spec.pages = {page};
    pdf_ = dir_.File("book.pdf");
    tovtest::WriteFile(pdf_, tovtest::MakePdf(spec));
#endif
  }
  std::string Q(const std::string& path) const { return tovtest::ShellQuote(path); }
  tovtest::TempDir dir_;
  std::string pdf_;
};

TEST_F(NotebookCommands, PartialEraseCutsAndAnnotsAllListsEveryKind) {
  const std::string inked = dir_.File("inked.pdf"), erased = dir_.File("erased.pdf");
  tovtest::CliResult r = tovtest::RunCli(dir_, "ink " + Q(pdf_) + " --points '20,100 280,100' --width 4 -o " + Q(inked));
  ASSERT_EQ(r.status, 0) << r.err;
  // The eraser runs straight down x = 150 with radius 10, so it takes 140..160 out of a stroke
  // that spans 20..280.
  r = tovtest::RunCli(dir_, "erase " + Q(inked) + " --points '150,20 150,180' --radius 10 --partial --json -o " +
                                Q(erased));
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json change = nlohmann::json::parse(r.out);
  EXPECT_EQ(change["changed"], 1);
  // Both remaining runs, 20..140 and 160..280, belong to one new annotation with a new id; hence
  // one removed and one added, not two.
  ASSERT_EQ(change["removed"].size(), 1u);
  ASSERT_EQ(change["added"].size(), 1u);
  EXPECT_NE(change["removed"][0]["id"], change["added"][0]["id"]);

  r = tovtest::RunCli(dir_, "annots " + Q(erased) + " --all --json");
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json listed = nlohmann::json::parse(r.out);
  const nlohmann::json& annots = listed["pages"][0]["annotations"];
  ASSERT_EQ(annots.size(), 2u) << r.out;
  EXPECT_EQ(annots[0]["subtype"], "Text");
  EXPECT_EQ(annots[0]["contents"], "Call Bob");
  EXPECT_EQ(annots[0]["author"], "Eve");
  EXPECT_EQ(annots[0]["name"], "eve-1");
  EXPECT_TRUE(annots[0]["id"].is_null());
  EXPECT_EQ(annots[1]["subtype"], "Ink");
  // The entry in the change report and the one read back from the saved file must name the same
  // annotation.
  EXPECT_EQ(annots[1]["name"], change["added"][0]["name"]);
  EXPECT_EQ(annots[1]["id"], change["added"][0]["id"]);
  // Without --all: only the kinds of the core.
  r = tovtest::RunCli(dir_, "annots " + Q(erased) + " --json");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out)["pages"][0]["annotations"].size(), 1u);

  EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + Q(erased)), 0);
  // Poppler draws the two runs and nothing in the gap (140..160, less the caps).
  const tovtest::RgbImage img = tovtest::RenderWithPoppler(erased, 0, 72);
  ASSERT_TRUE(img.ok());
  // The stroke is 4 wide around the middle of a 200 high page, so it covers rows 98 to 102, inside
  // the 97 to 104 searched here.
  EXPECT_GT(img.Count(30, 97, 130, 104, 0, 0, 0, 80), 100);
  EXPECT_GT(img.Count(170, 97, 270, 104, 0, 0, 0, 80), 100);
  // A cap of half the width reaches 2 points into the gap, to 142 and 158, so columns 144 to 157
  // must hold no ink.
  EXPECT_EQ(img.Count(144, 90, 157, 110, 0, 0, 0, 80), 0);
}

TEST_F(NotebookCommands, InkHighlighterMultipliesAtItsOpacity) {
  const std::string marked = dir_.File("marked.pdf");
  tovtest::CliResult r = tovtest::RunCli(
      dir_, "ink " + Q(pdf_) + " --points '20,100 280,100' --highlighter --opacity 0.4 --width 20 -o " + Q(marked));
  ASSERT_EQ(r.status, 0) << r.err;
  r = tovtest::RunCli(dir_, "annots " + Q(marked) + " --all --json");
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json listed = nlohmann::json::parse(r.out);
  const nlohmann::json& ink = listed["pages"][0]["annotations"][1];
  EXPECT_EQ(ink["subtype"], "Ink");
  EXPECT_FLOAT_EQ(ink["opacity"].get<float>(), 0.4f);
  EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + Q(marked)), 0);
  // Poppler: the yellow multiplied at 40 % on white, as wide as the pen.
  const tovtest::RgbImage img = tovtest::RenderWithPoppler(marked, 0, 72);
  ASSERT_TRUE(img.ok());
  // Blue is 0.6 x 255 = 153, all from the paper; green is 153 + 0.4 x 230 = 245. The pen is 20
  // wide, rows 90 to 110, so the box of about 240 by 16 lies inside it.
  EXPECT_GT(img.Count(30, 92, 270, 108, 255, 245, 153, 30), 3000);
  EXPECT_EQ(img.Count(30, 115, 270, 130, 255, 245, 153, 30), 0);
  // An opacity needs --highlighter, and with it 0 is still refused.
  EXPECT_EQ(tovtest::RunCli(dir_, "ink " + Q(pdf_) + " --points '1,1' --opacity 0.5").status, 2);
  EXPECT_EQ(tovtest::RunCli(dir_, "ink " + Q(pdf_) + " --points '1,1' --highlighter --opacity 0").status, 2);
}

TEST_F(NotebookCommands, PartialEraseUsageErrors) {
  const char* cases[] = {
      " --points '1,1 2,2' --partial",                      // no radius
      " --points '1,1 2,2' --radius 3",                     // radius without --partial
      " --points '1,1 2,2' --json",                         // json without --partial
      " --points '1,1' --radius 0 --partial",               // radius of 0
      " --points '1,1' --radius 3 --partial --json -o -",   // two things to standard output
  };
  for (const char* c : cases) {
    const tovtest::CliResult r = tovtest::RunCli(dir_, "erase " + Q(pdf_) + c);
    EXPECT_EQ(r.status, 2) << c << "\n" << r.err;
  }
  // A well-formed partial erase succeeds even though this book has no ink to cut, so the refusals
  // above come from the options alone.
  EXPECT_EQ(tovtest::RunCli(dir_, "erase " + Q(pdf_) + " --points '1,1' --radius 3 --partial").status, 0);
}

}  // namespace
