// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf ink, annots, erase and mark as processes: the copy they save, the
// original left alone, the listing, and a picture of the result.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/png_file.h"
#include "tests/tools/cli_run.h"

namespace {

// Gives each test its own folder with a blank two-page PDF, 300 by 200, so a test may change the
// file without affecting another.
class AnnotCommands : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef TOVPDF_TEST_CLI
    GTEST_SKIP() << "the command-line host is not built";
#else
    pdf_ = dir_.File("blank.pdf");
    tovtest::WriteFile(pdf_, tovtest::MakeBlankPdf(2, 300, 200));
#endif
  }

  // Runs the host; its standard output goes to *out when given.
  int Run(const std::string& args, std::string* out = nullptr) {
    const tovtest::CliResult r = tovtest::RunCli(dir_, args);
    if (out != nullptr) *out = r.out;
    return r.status;
  }

  nlohmann::json Listing(const std::string& pdf) {
    std::string out;
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
    // function that returns one. Only page 2 is asked for, so it is entry 0 of "pages".
    EXPECT_EQ(Run("annots '" + pdf + "' --pages 2 --json", &out), 0);
    // With exceptions off, bad JSON gives a discarded value, which the is_object check in the
    // first test catches.
    return nlohmann::json::parse(out, nullptr, false);
  }

  tovtest::TempDir dir_;
  std::string pdf_;
};

TEST_F(AnnotCommands, InkOnACopyListEraseAndPicture) {
  const std::string original = tovtest::ReadFile(pdf_);
  const std::string copy = dir_.File("copy.pdf");
  const std::string png = dir_.File("ink.png");
  ASSERT_EQ(Run("ink '" + pdf_ + "' --page 2 --points '20,100 100,100 180,100 280,100' "
                "--color 255,0,0 --width 6 -o '" + copy + "' --png '" + png + "'"),
            0);
  EXPECT_EQ(tovtest::ReadFile(pdf_), original);  // FILE itself is left alone
  const std::string saved = tovtest::ReadFile(copy);
  ASSERT_GT(saved.size(), original.size());
  EXPECT_EQ(saved.compare(0, original.size(), original), 0);  // an appended update

  int width = 0, height = 0;
  const std::vector<uint8_t> rgba = tovtest::ReadPngRgba(png, &width, &height);
  ASSERT_EQ(width, 300);
  // The pixel at x 150, y 100 starts at byte (100 * 300 + 150) * 4 = 120600. It lies on the line
  // between the points at x 100 and 180, well inside the 6-wide stroke, so it must be pure red.
  // The width check above keeps this offset valid.
  const uint8_t* p = &rgba[(100 * static_cast<size_t>(width) + 150) * 4];
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 0);

  nlohmann::json list = Listing(copy);
  ASSERT_TRUE(list.is_object());
  const auto& annots = list["pages"][0]["annotations"];
  ASSERT_EQ(annots.size(), 1u);
  EXPECT_EQ(annots[0]["type"], "ink");
  EXPECT_EQ(annots[0]["color"], nlohmann::json::array({255, 0, 0}));
  EXPECT_EQ(annots[0]["width"], 6);
  EXPECT_EQ(annots[0]["id"].get<std::string>().substr(0, 2), "01");
  EXPECT_EQ(annots[0]["record"].get<std::string>().substr(0, 8), "696e6b61");

  std::string out;
  // The eraser runs down x 150 from y 50 to 150 and so crosses the ink at y 100. --save writes
  // into the copy itself, which is why the copy is listed again below.
  ASSERT_EQ(Run("erase '" + copy + "' --page 2 --points '150,50 150,150' --save", &out), 0);
  EXPECT_NE(out.find("1 ink annotation erased"), std::string::npos) << out;
  EXPECT_EQ(Listing(copy)["pages"][0]["annotations"].size(), 0u);
  // qpdf exits with a non-zero status for warnings as well as errors, so the twice-updated file
  // must pass without either.
  EXPECT_EQ(std::system(("qpdf --check '" + copy + "' >/dev/null 2>&1").c_str()), 0);
}

TEST_F(AnnotCommands, SaveRecreatesARecordOnAnotherPage) {
  const std::string copy = dir_.File("copy.pdf");
  ASSERT_EQ(Run("ink '" + pdf_ + "' --page 2 --points '20,100 100,120 180,90 280,100' -o '" + copy + "'"), 0);
  // Taken from page 2 of the copy; the blank original still has no annotation when the record is
  // replayed there.
  const std::string record = Listing(copy)["pages"][0]["annotations"][0]["record"];
  // The same stroke recreated from its record on the first page of the original.
  const std::string before = tovtest::ReadFile(pdf_);
  std::string out;
  // Without -o the command updates the file it is given, and the old bytes must remain as the
  // start of the new file.
  ASSERT_EQ(Run("save '" + pdf_ + "' --page 1 --record '" + record + "'", &out), 0);
  EXPECT_NE(out.find("ink 0100"), std::string::npos) << out;
  const std::string after = tovtest::ReadFile(pdf_);
  ASSERT_GT(after.size(), before.size());
  EXPECT_EQ(after.compare(0, before.size(), before), 0);
  ASSERT_EQ(Run("annots '" + pdf_ + "' --pages 1 --json", &out), 0);
  const nlohmann::json list = nlohmann::json::parse(out, nullptr, false);
  ASSERT_EQ(list["pages"][0]["annotations"].size(), 1u);
  EXPECT_EQ(list["pages"][0]["annotations"][0]["record"], record);  // same points, same record
  // Nothing to recreate and nothing changed: the file is not written.
  ASSERT_EQ(Run("save '" + pdf_ + "'"), 0);
  EXPECT_EQ(tovtest::ReadFile(pdf_), after);
  // The words are valid hex but make no usable record, so the work fails with 1 rather than the 2
  // of a wrong command line.
  EXPECT_EQ(Run("save '" + pdf_ + "' --record '696e6b61 00000007'"), 1);
}

TEST_F(AnnotCommands, MarkWithoutTextAndBadInputFail) {
  // The options are right but a blank page has no text to mark, hence 1; the unknown kind below is
  // a command-line error, hence 2.
  EXPECT_EQ(Run("mark '" + pdf_ + "' --kind highlight --from 10,10 --to 200,10"), 1);
  EXPECT_EQ(Run("mark '" + pdf_ + "' --kind squiggly --from 10,10 --to 200,10"), 2);
  EXPECT_NE(Run("ink '" + pdf_ + "' --points '1,2 3'"), 0);
  // Here and in the next line the points are good, so only the colour above 255, or page 7 of a
  // two-page file, can cause the failure.
  EXPECT_NE(Run("ink '" + pdf_ + "' --points '1,2 3,4' --color 300,0,0"), 0);
  EXPECT_NE(Run("ink '" + pdf_ + "' --page 7 --points '1,2 3,4'"), 0);
  std::string out;
  // Listing the file afterwards shows that none of the failed commands left an annotation in it.
  ASSERT_EQ(Run("annots '" + pdf_ + "'", &out), 0);
  EXPECT_NE(out.find("no ink or text-markup annotations"), std::string::npos) << out;
}

}  // namespace
