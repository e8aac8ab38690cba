// SPDX-License-Identifier: AGPL-3.0-or-later
// What the command-line host writes when it succeeds: "-o -" writes the same
// bytes as a file, long point lists come from a file or standard input, the
// engine's warnings are prefixed with the file's name (and gone with -q), and
// the JSON documents carry their version and float-precision numbers.
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/pictures.h"
#include "tests/tools/cli_run.h"

namespace {

class CliOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef TOVPDF_TEST_CLI
    GTEST_SKIP() << "the command-line host is not built";
#else
    tovtest::DocSpec spec;
    tovtest::PageSpec page;
    page.width = 300;
    page.height = 200;
    page.content = tovtest::TextLine(20, 50, 200, 12, "Some words to mark") +
                   tovtest::FilledRect(100, 100, 50, 40, 200, 1, 0, 0);
    spec.pages = {page, page};
    pdf_ = dir_.File("book.pdf");
    tovtest::WriteFile(pdf_, tovtest::MakePdf(spec));
#endif
  }

  std::string Quote(const std::string& path) const { return "'" + path + "'"; }

  // A PDF's bytes with what differs between two runs of the same edit held
  // fixed: every annotation's name (a fresh random UUID each time) and its
  // dates (the clock). Both keep their length, so the offsets still match.
  static std::string WithoutStamps(const std::string& bytes) {
    static const std::regex name(R"(/NM\([0-9a-f-]{36}\))");
    static const std::regex date(R"(/(CreationDate|M)\(D:[0-9]{14}Z\))");
    std::string out = std::regex_replace(bytes, name, "/NM(xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx)");
    return std::regex_replace(out, date, "/$1(D:00000000000000Z)");
  }

  tovtest::TempDir dir_;
  std::string pdf_;
};

TEST_F(CliOutputs, StandardOutputGetsTheSameBytesAsAFile) {
  struct Case {
    std::string args;  // without the output
    std::string file;  // the file output's name
  };
  std::filesystem::create_directory(dir_.File("pictures"));
  tovtest::WritePng(dir_.File("pictures/a.png"), 40, 30, 0xFF0000);
  tovtest::WriteJpeg(dir_.File("pictures/b.jpg"), 30, 40, 0x0000FF);
  const Case cases[] = {
      {"render " + Quote(pdf_) + " --page 2 -r 100 -o", "page.png"},
      {"images2pdf " + Quote(dir_.File("pictures")) + " -o", "pictures.pdf"},
      {"ink " + Quote(pdf_) + " --points '20,100 100,120 180,90' --color 0,0,255 -o", "inked.pdf"},
      {"mark " + Quote(pdf_) + " --kind underline --from 20,45 --to 120,45 -o", "marked.pdf"},
  };
  for (const Case& c : cases) {
    const std::string file = dir_.File(c.file);
    const tovtest::CliResult toFile = tovtest::RunCli(dir_, c.args + " " + Quote(file));
    ASSERT_EQ(toFile.status, 0) << c.args << "\n" << toFile.err;
    const tovtest::CliResult toStdout = tovtest::RunCli(dir_, c.args + " -");
    ASSERT_EQ(toStdout.status, 0) << c.args << "\n" << toStdout.err;
    EXPECT_EQ(WithoutStamps(toStdout.out), WithoutStamps(tovtest::ReadFile(file))) << c.args;
    // The messages went to standard error, out of the way of the output.
    EXPECT_NE(toStdout.err.find("standard output"), std::string::npos) << toStdout.err;
  }
  // The changed PDF read back by an independent reader.
  EXPECT_EQ(std::system(("qpdf --check " + Quote(dir_.File("inked.pdf")) + " >/dev/null 2>&1").c_str()), 0);
}

TEST_F(CliOutputs, PointsComeFromAFileOrStandardInput) {
  // A stroke of 100,000 samples: more than an argument list holds.
  std::string points;
  for (int i = 0; i < 100000; ++i)
    points += std::to_string(20 + (i % 2600) / 10.0) + "," + std::to_string(100 + (i % 7)) + "\n";
  tovtest::WriteFile(dir_.File("stroke.txt"), points);
  const tovtest::CliResult fromFile =
      tovtest::RunCli(dir_, "ink " + Quote(pdf_) + " --points @" + Quote(dir_.File("stroke.txt")) + " -o " +
                                Quote(dir_.File("a.pdf")));
  ASSERT_EQ(fromFile.status, 0) << fromFile.err;
  EXPECT_NE(fromFile.out.find("100000 pen points"), std::string::npos) << fromFile.out;
  const tovtest::CliResult fromInput =
      tovtest::RunCli(dir_, "ink " + Quote(pdf_) + " --points @- -o " + Quote(dir_.File("b.pdf")), points);
  ASSERT_EQ(fromInput.status, 0) << fromInput.err;
  EXPECT_EQ(WithoutStamps(tovtest::ReadFile(dir_.File("a.pdf"))), WithoutStamps(tovtest::ReadFile(dir_.File("b.pdf"))));
}

TEST_F(CliOutputs, EngineWarningsNameTheFileAndQuietDropsThem) {
  tovtest::DocSpec spec;
  spec.pages.resize(1);
  spec.brokenXref = true;  // the engine repairs it, with a warning
  const std::string damaged = dir_.File("damaged.pdf");
  tovtest::WriteFile(damaged, tovtest::MakePdf(spec));
  tovtest::CliResult r = tovtest::RunCli(dir_, "info " + Quote(damaged));
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_NE(r.err, "");
  size_t lines = 0;
  for (size_t at = 0; at < r.err.size(); ++lines) {
    const size_t end = r.err.find('\n', at);
    EXPECT_EQ(r.err.compare(at, 8 + damaged.size(), "tovpdf: " + damaged), 0) << r.err;
    at = end == std::string::npos ? r.err.size() : end + 1;
  }
  EXPECT_GT(lines, 0u);
  for (const char* args : {"-q info ", "info -q ", "info --quiet "}) {
    r = tovtest::RunCli(dir_, args + Quote(damaged));
    EXPECT_EQ(r.status, 0) << args;
    EXPECT_EQ(r.err, "") << args;
  }
}

TEST_F(CliOutputs, JsonHasAVersionAndFloatPrecision) {
  // A highlight whose rectangle falls on fractions of a point.
  ASSERT_EQ(tovtest::RunCli(dir_, "mark " + Quote(pdf_) + " --kind highlight --from 23,45 --to 97.3,45 --save")
                .status,
            0);
  for (const char* command : {"info", "annots"}) {
    const tovtest::CliResult r = tovtest::RunCli(dir_, std::string(command) + " " + Quote(pdf_) + " --json");
    ASSERT_EQ(r.status, 0) << command << r.err;
    const nlohmann::json doc = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << command;
    EXPECT_EQ(doc["version"], 1) << command;
  }
  const tovtest::CliResult r = tovtest::RunCli(dir_, "annots " + Quote(pdf_) + " --json");
  const nlohmann::json doc = nlohmann::json::parse(r.out, nullptr, false);
  const nlohmann::json& rect = doc["pages"][0]["annotations"][0]["rects"][0];
  ASSERT_EQ(rect.size(), 4u);
  EXPECT_LT(rect[0].get<double>(), rect[2].get<double>());  // left, top, right, bottom
  EXPECT_LT(rect[1].get<double>(), rect[3].get<double>());
  bool fraction = false;
  for (const auto& v : rect) {
    // Each number is the shortest text that reads back as its float (no
    // digits of the double the float widens to).
    const std::string text = v.dump();
    const float f = std::strtof(text.c_str(), nullptr);
    char shortest[32];
    const std::to_chars_result end = std::to_chars(shortest, shortest + sizeof shortest, f);
    EXPECT_EQ(text, std::string(shortest, end.ptr));
    fraction = fraction || text.find('.') != std::string::npos;
  }
  EXPECT_TRUE(fraction) << rect.dump();  // the case that shows the rounding
}

}  // namespace

namespace {

// What the commands say is what they did: no "saved" for a file that was
// not written, no success for page images that are not there.
TEST_F(CliOutputs, SaysOnlyWhatItWrote) {
  const std::string before = tovtest::ReadFile(pdf_);
  tovtest::CliResult r = tovtest::RunCli(dir_, "save " + Quote(pdf_));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("nothing changed: " + pdf_ + " was not written"), std::string::npos) << r.out;
  r = tovtest::RunCli(dir_, "ink " + Quote(pdf_) + " --points '20,100 100,120'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("not saved"), std::string::npos) << r.out;
  EXPECT_EQ(tovtest::ReadFile(pdf_), before);
  r = tovtest::RunCli(dir_, "erase " + Quote(pdf_) + " --points '0,0 300,200' -o " + Quote(dir_.File("same.pdf")));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("a copy of " + pdf_ + " (nothing changed to append)"), std::string::npos) << r.out;
  EXPECT_EQ(tovtest::ReadFile(dir_.File("same.pdf")), before);

  // -o naming FILE itself: the changed copy replaces it whole.
  r = tovtest::RunCli(dir_, "ink " + Quote(pdf_) + " --points '20,100 100,120' -o " + Quote(pdf_));
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string after = tovtest::ReadFile(pdf_);
  EXPECT_GT(after.size(), before.size());
  EXPECT_EQ(after.compare(0, before.size(), before), 0);

  // Page images: every page written, or a failure.
  r = tovtest::RunCli(dir_, "thumbs " + Quote(pdf_) + " " + Quote(dir_.File("page-")));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("2 of 2 pages have an image"), std::string::npos) << r.out;
  EXPECT_TRUE(tovtest::FileExists(dir_.File("page-000000A.png")));  // with the ink above
  EXPECT_TRUE(tovtest::FileExists(dir_.File("page-000001.png")));
  r = tovtest::RunCli(dir_, "thumbs " + Quote(pdf_) + " " + Quote(dir_.File("none/page-")));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.find("have an image"), std::string::npos) << r.out;
}

}  // namespace
