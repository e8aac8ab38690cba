// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf lasso: a closed line selects the notes it holds, and one operation
// moves, scales, recolours, re-widths, deletes or copies them; the change
// reported old id to new, the files read back by qpdf, MuPDF and Poppler.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/files.h"
#include "tests/support/mutool.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/poppler.h"
#include "tests/tools/cli_run.h"

namespace {

const char kLasso[] = " --points '5,5 295,5 295,195 5,195'";

class LassoCommand : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef TOVPDF_TEST_CLI
    GTEST_SKIP() << "the command-line host is not built";
#else
    // Two pages; on the first a stroke of another program (page y 150,
    // x 40..120, 6 wide) and a square no lasso selects.
    tovtest::DocSpec spec;
    tovtest::PageSpec page;
    page.width = 300;
    page.height = 200;
    page.annots = {
        "<< /Type /Annot /Subtype /Ink /Rect [30 40 130 60] /InkList [[40 50 80 50 120 50]] /C [0 0 0] "
        "/BS << /W 6 >> /NM (eve-ink) >>",
        "<< /Type /Annot /Subtype /Square /Rect [200 140 260 180] /C [0 0 1] >>"};
    spec.pages = {page, page};
    spec.pages[1].annots.clear();
    pdf_ = dir_.File("book.pdf");
    tovtest::WriteFile(pdf_, tovtest::MakePdf(spec));
#endif
  }
  std::string Q(const std::string& path) const { return tovtest::ShellQuote(path); }
  tovtest::TempDir dir_;
  std::string pdf_;
};

struct OperationCase {
  const char* what;
  const char* options;
  const char* operation;
  int changedPage;
  int removed, added;
};

const OperationCase kCases[] = {
    {"move", " --move 140,-100", "moved", 1, 1, 1},
    {"scale", " --scale 2 --about 40,150", "scaled", 1, 1, 1},
    {"recolour", " --color 255,0,0", "recoloured", 1, 1, 1},
    {"width", " --width 9", "width set", 1, 1, 1},
    {"delete", " --delete", "deleted", 1, 1, 0},
    {"copy", " --copy-to 2", "copied", 2, 0, 1},
};

TEST_F(LassoCommand, EachOperationReportsItsChangeOldToNew) {
  for (const OperationCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string out = dir_.File(std::string(c.what) + ".pdf");
    const tovtest::CliResult r =
        tovtest::RunCli(dir_, "lasso " + Q(pdf_) + kLasso + c.options + " --json -o " + Q(out));
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["selected"], 1);
    EXPECT_EQ(j["changed"], 1);
    EXPECT_EQ(j["operation"], c.operation);
    EXPECT_EQ(j["changedPage"], c.changedPage);
    ASSERT_EQ(j["removed"].size(), static_cast<size_t>(c.removed));
    ASSERT_EQ(j["added"].size(), static_cast<size_t>(c.added));
    if (c.added == 1) {
      EXPECT_NE(j["added"][0]["name"], "eve-ink");
      EXPECT_TRUE(j["added"][0].contains("from"));
      if (c.removed == 1) {
        EXPECT_EQ(j["added"][0]["from"], j["removed"][0]["id"]);
      }
    }
    EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + Q(out)), 0);
  }
  // The moved stroke as Poppler and MuPDF draw it: at x 180..260, y 50, and
  // nothing where it was.
  const std::string moved = dir_.File("move.pdf");
  const tovtest::RgbImage images[] = {tovtest::RenderWithPoppler(moved, 0, 72),
                                      tovtest::RenderWithMutool(moved, 0, 1)};
  for (const tovtest::RgbImage& img : images) {
    ASSERT_TRUE(img.ok());
    EXPECT_GT(img.Count(185, 48, 255, 52, 0, 0, 0, 80), 200);
    EXPECT_EQ(img.Count(30, 130, 140, 170, 0, 0, 0, 80), 0);
  }
  // The copy: on both pages.
  const std::string copied = dir_.File("copy.pdf");
  for (int page = 0; page < 2; ++page) {
    const tovtest::RgbImage img = tovtest::RenderWithPoppler(copied, page, 72);
    ASSERT_TRUE(img.ok());
    EXPECT_GT(img.Count(45, 147, 115, 153, 0, 0, 0, 80), 200) << page;
  }
  // Deleted: the square alone is left.
  const tovtest::CliResult listed = tovtest::RunCli(dir_, "annots " + Q(dir_.File("delete.pdf")) + " --all --json");
  ASSERT_EQ(listed.status, 0) << listed.err;
  const nlohmann::json all = nlohmann::json::parse(listed.out);
  const nlohmann::json& annots = all["pages"][0]["annotations"];
  ASSERT_EQ(annots.size(), 1u);
  EXPECT_EQ(annots[0]["subtype"], "Square");
}

TEST_F(LassoCommand, SavesIntoTheFileAndSaysWhatItDid) {
  const tovtest::CliResult r = tovtest::RunCli(dir_, "lasso " + Q(pdf_) + kLasso + " --move 0,10 --save");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("1 selected on page 1, 1 moved"), std::string::npos) << r.out;
  EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + Q(pdf_)), 0);
  // An empty lasso changes nothing and says so.
  const tovtest::CliResult none = tovtest::RunCli(dir_, "lasso " + Q(pdf_) + " --points '1,1 2,1 2,2' --delete --json");
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(nlohmann::json::parse(none.out)["changed"], 0);
}

TEST_F(LassoCommand, UsageErrors) {
  const char* cases[] = {
      "",                                      // no operation
      " --move 1,1 --delete",                  // two operations
      " --scale 2",                            // no --about
      " --about 1,1 --move 1,1",               // --about without --scale
      " --scale 0 --about 1,1",                // a factor of 0
      " --width 0",                            // a width of 0
      " --color 1,2",                          // two components
      " --copy-to 1",                          // onto itself
      " --copy-to 3",                          // no such page
      " --move 1,1 --json -o -",               // two things to standard output
      " --move nan,1",                         // not a number
  };
  for (const char* c : cases) {
    const tovtest::CliResult r = tovtest::RunCli(dir_, "lasso " + Q(pdf_) + kLasso + c);
    EXPECT_EQ(r.status, 2) << c << "\n" << r.err;
  }
  EXPECT_EQ(tovtest::RunCli(dir_, "lasso " + Q(pdf_) + " --points '1,1 2,2' --delete").status, 2);
}

}  // namespace
