// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf text as a process: what it prints for a page and a selection.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"
#include "tests/tools/cli_run.h"

namespace {

class TextCommand : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef TOVPDF_TEST_CLI
    GTEST_SKIP() << "the command-line host is not built";
#else
    tovtest::DocSpec spec;
    spec.mappedChars = U"Привет";
    tovtest::PageSpec page;
    page.content = tovtest::TextLine(72, 100, 792, 12, "Hello brave new world") +
                   tovtest::TextLine(72, 130, 792, 12, "Caf\xE9 ") +
                   tovtest::MappedTextLine(72, 160, 792, 12, U"Привет", spec.mappedChars);
    spec.pages = {tovtest::PageSpec(), page};
    pdf_ = dir_.File("text.pdf");
    tovtest::WriteFile(pdf_, tovtest::MakePdf(spec));
#endif
  }

  // Runs the command; its standard output in *out, its exit status back.
  int Run(const std::string& args, std::string* out) {
    const tovtest::CliResult r = tovtest::RunCli(dir_, args);
    *out = r.out;
    return r.status;
  }

  tovtest::TempDir dir_;
  std::string pdf_;
};

TEST_F(TextCommand, PrintsTheWholePageAsUtf8) {
  std::string out;
  ASSERT_EQ(Run("text '" + pdf_ + "' --page 2", &out), 0);
  // The page's text in reading order: each of these lines is a block of its
  // own (a line feed after the line, one more after the block).
  EXPECT_EQ(out, "Hello brave new world\n\nCaf\xC3\xA9 \n\n\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n\n");
  // A page without text prints nothing.
  ASSERT_EQ(Run("text '" + pdf_ + "' --page 1", &out), 0);
  EXPECT_EQ(out, "");
}

TEST_F(TextCommand, PrintsASelectionAndItsBoxes) {
  std::string out;
  ASSERT_EQ(Run("text '" + pdf_ + "' --page 2 --from 103,96 --to 133.5,96 --quads", &out), 0);
  EXPECT_EQ(out,
            "brave\n"
            "1 boxes (left top right bottom, points):\n"
            "  102.67 87.10 132.68 103.59\n"
            "text marks touched: 0\n");
}

TEST_F(TextCommand, RefusesPointsItCannotRead) {
  std::string out;
  EXPECT_EQ(Run("text '" + pdf_ + "' --page 2 --from 1, --to 3,4", &out), 2);
  EXPECT_EQ(Run("text '" + pdf_ + "' --page 2 --from 1,2", &out), 2);
  EXPECT_EQ(Run("text '" + pdf_ + "' --page 5", &out), 2);
}

}  // namespace
