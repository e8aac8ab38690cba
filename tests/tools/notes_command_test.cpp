// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf notes as a process: Markdown by default, JSON with --json, crops
// written into a folder with --crops; wrong command lines end with status 2
// and write nothing, a folder that is not one with status 1.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/files.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/png_file.h"
#include "tests/tools/cli_run.h"

namespace {

using tovtest::ShellQuote;

// One page: a line of text under a highlight, and an ink stroke.
std::string Annotated() {
  tovtest::DocSpec spec;
  spec.pages.resize(1);
  spec.pages[0].content = tovtest::TextLine(72, 100, 792, 14, "Marked words here");
  spec.pages[0].annots = {
      "<< /Type /Annot /Subtype /Highlight /Rect [60 680 400 710] /QuadPoints [60 704 400 704 60 688 400 688] "
      "/C [1 1 0] /T (Ada) /Contents (worth keeping) >>",
      "<< /Type /Annot /Subtype /Ink /Rect [90 390 210 460] /InkList [[100 400 200 450]] /C [0 0 1] >>"};
  return tovtest::MakePdf(spec);
}

class NotesCommand : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef TOVPDF_TEST_CLI
    GTEST_SKIP() << "the command-line host is not built";
#endif
    path_ = dir_.File("book.pdf");
    tovtest::WriteFile(path_, Annotated());
  }
  tovtest::TempDir dir_;
  std::string path_;
};

TEST_F(NotesCommand, PrintsMarkdownOrJsonAndWritesCrops) {
  const tovtest::CliResult md = tovtest::RunCli(dir_, "notes " + ShellQuote(path_));
  ASSERT_EQ(md.status, 0) << md.err;
  EXPECT_NE(md.out.find("- **Highlight**, page 1, Ada"), std::string::npos) << md.out;
  EXPECT_NE(md.out.find("  > Marked words here\n"), std::string::npos) << md.out;
  EXPECT_NE(md.out.find("  worth keeping\n"), std::string::npos) << md.out;
  EXPECT_EQ(tovtest::RunCli(dir_, "notes " + ShellQuote(path_) + " --markdown").out, md.out);

  const std::string crops = dir_.File("crops");
  ASSERT_EQ(tovtest::RunQuiet("mkdir " + ShellQuote(crops)), 0);
  const tovtest::CliResult js =
      tovtest::RunCli(dir_, "notes " + ShellQuote(path_) + " --json --crops " + ShellQuote(crops) + " --zoom 3");
  ASSERT_EQ(js.status, 0) << js.err;
  const nlohmann::json json = nlohmann::json::parse(js.out, nullptr, false);
  ASSERT_TRUE(json.is_object()) << js.out;
  ASSERT_EQ(json["notes"].size(), 2u);
  EXPECT_EQ(json["notes"][0]["text"], "Marked words here");
  EXPECT_EQ(json["notes"][1]["crop"], "page-1-note-2.png");
  // Box 99.5,341.5 - 200.5,392.5 widened by 12, at zoom 3, rounded out.
  const tovtest::PngInfo png = tovtest::ReadPngInfo(crops + "/page-1-note-2.png");
  EXPECT_EQ(png.width, 376);
  EXPECT_EQ(png.height, 226);
}

TEST_F(NotesCommand, WrongLinesAndFoldersFail) {
  const struct {
    std::string args;
    int status;
  } lines[] = {
      {"--markdown --json", 2},
      {"--zoom 2", 2},  // a zoom without crops
      {"--crops " + ShellQuote(dir_.path()) + " --zoom 40", 2},
      {"--crops " + ShellQuote(path_), 1},  // a file, not a folder
      {"--crops " + ShellQuote(dir_.File("missing")), 1},
  };
  for (const auto& line : lines) {
    const tovtest::CliResult r = tovtest::RunCli(dir_, "notes " + ShellQuote(path_) + " " + line.args);
    EXPECT_EQ(r.status, line.status) << line.args << ": " << r.err;
    EXPECT_EQ(r.out, "") << line.args;
  }
  EXPECT_EQ(tovtest::RunCli(dir_, "notes " + ShellQuote(dir_.File("none.pdf"))).status, 1);
}

}  // namespace
