// SPDX-License-Identifier: AGPL-3.0-or-later
// Page images that survive a kill: tovpdf thumbs killed while it writes an
// image leaves no file under that image's name, and the next run with the
// same prefix writes it whole.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/png_file.h"

namespace {

namespace fs = std::filesystem;

// A page of small text in many lines: its image is some kilobytes of PNG.
tovtest::PageSpec TextPage() {
  tovtest::PageSpec page;
  for (int line = 0; line < 60; ++line)
    page.content += tovtest::TextLine(20, 20 + 12 * line, 792, 10,
                                      "Line " + std::to_string(line) + " of a page that fills its image with text");
  return page;
}

class ThumbsKill : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef TOVPDF_TEST_CLI
    GTEST_SKIP() << "the command-line host is not built";
#endif
  }
  // Runs "tovpdf thumbs" through the shell with a limit on the size of the
  // files it writes (in 512-byte blocks; 0: none). Returns the raw status.
  int Thumbs(const std::string& pdf, int blocks) {
#ifdef TOVPDF_TEST_CLI
    const std::string limit = blocks > 0 ? "ulimit -f " + std::to_string(blocks) + "; " : "";
    const std::string command = "exec sh -c \"" + limit + "exec '" + TOVPDF_TEST_CLI + "' thumbs '" + pdf + "' '" +
                                prefix_ + "'\" >/dev/null 2>&1";
    return std::system(command.c_str());
#else
    (void)pdf;
    (void)blocks;
    return -1;
#endif
  }
  std::string Image(int page, bool annotated = false) const {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06d", page);
    return prefix_ + digits + (annotated ? "A" : "") + ".png";
  }
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path()))
      if (entry.path().filename().string().find(".tmp") != std::string::npos)
        names.push_back(entry.path().filename().string());
    return names;
  }

  tovtest::TempDir dir_;
  std::string prefix_ = dir_.path() + "/book-";
};

TEST_F(ThumbsKill, AKillWhileAnImageIsWrittenLeavesNoFileUnderItsName) {
  tovtest::DocSpec spec;
  spec.pages = {TextPage(), TextPage(), TextPage()};
  const std::string pdf = dir_.File("book.pdf");
  tovtest::WriteFile(pdf, tovtest::MakePdf(spec));

  // A limit of 4 blocks (2 KB) on the files it writes: the system stops the
  // process (SIGXFSZ) in the middle of writing the first image.
  const int status = Thumbs(pdf, 4);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  for (int page = 0; page < 3; ++page) {
    EXPECT_FALSE(fs::exists(Image(page))) << page;
    EXPECT_FALSE(fs::exists(Image(page, true))) << page;
  }
  // What the killed run was writing is under a name no run looks for: one
  // file per image it was writing (several pages are written at once on a
  // machine with cores to spare).
  const size_t leftovers = Leftovers().size();
  EXPECT_GE(leftovers, 1u);
  EXPECT_LE(leftovers, 3u);

  // The next run renders every page, whole, and leaves nothing else behind.
  ASSERT_EQ(Thumbs(pdf, 0), 0);
  for (int page = 0; page < 3; ++page) {
    int w = 0, h = 0;
    EXPECT_FALSE(tovtest::ReadPngRgba(Image(page), &w, &h).empty()) << page;
    EXPECT_EQ(h, 480) << page;
    EXPECT_GT(fs::file_size(Image(page)), 2048u) << page;  // more than the limit let through
  }
  EXPECT_EQ(Leftovers().size(), leftovers);
}

}  // namespace
