// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf render as a process: the PNG it writes, read back with libpng.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"
#include "tests/tools/cli_run.h"

namespace {

struct Png {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  // Red, green, blue, alpha of pixel (x, y).
  std::vector<int> At(int x, int y) const {
    const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
};

bool ReadPng(const std::string& path, Png* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The file itself must be RGBA: no conversion by the reader.
  if (image.format != PNG_FORMAT_RGBA) {
    png_image_free(&image);
    return false;
  }
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->rgba.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr) != 0;
}

class RenderCommand : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef TOVPDF_TEST_CLI
    GTEST_SKIP() << "the command-line host is not built";
#else
    tovtest::DocSpec spec;
    tovtest::PageSpec page;
    page.width = 300;
    page.height = 200;
    // A red box at the top left, a blue one whose left edge falls on half a
    // pixel at zoom 1 (a partly covered column).
    page.content = tovtest::FilledRect(0, 0, 50, 40, 200, 1, 0, 0) +
                   tovtest::FilledRect(100.5, 100, 50, 50, 200, 0, 0, 1);
    spec.pages = {tovtest::PageSpec(), page};
    pdf_ = dir_.File("two.pdf");
    tovtest::WriteFile(pdf_, tovtest::MakePdf(spec));
#endif
  }

  // Runs the host; its exit status.
  int Run(const std::string& args) { return tovtest::RunCli(dir_, args).status; }

  tovtest::TempDir dir_;
  std::string pdf_;
};

TEST_F(RenderCommand, WritesStraightAlphaRgba) {
  const std::string out = dir_.File("p1.png");
  ASSERT_EQ(Run("render '" + pdf_ + "' --page 2 --zoom 2 -o '" + out + "'"), 0);
  Png png;
  ASSERT_TRUE(ReadPng(out, &png));
  EXPECT_EQ(png.width, 600);
  EXPECT_EQ(png.height, 400);
  EXPECT_EQ(png.At(10, 10), (std::vector<int>{255, 0, 0, 255}));  // red in red
  EXPECT_EQ(png.At(150, 10), (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ(png.At(250, 250), (std::vector<int>{0, 0, 255, 255}));

  const std::string clear = dir_.File("p1t.png");
  ASSERT_EQ(Run("render '" + pdf_ + "' --page 2 --transparent -o '" + clear + "'"), 0);
  ASSERT_TRUE(ReadPng(clear, &png));
  EXPECT_EQ(png.width, 300);
  EXPECT_EQ(png.At(150, 10), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(png.At(10, 10), (std::vector<int>{255, 0, 0, 255}));
  // The partly covered column keeps its partial alpha, and its colour is
  // the full blue again (not the premultiplied, darker one).
  const std::vector<int> edge = png.At(100, 120);
  EXPECT_GT(edge[3], 64);
  EXPECT_LT(edge[3], 192);
  EXPECT_EQ(edge[0], 0);
  EXPECT_EQ(edge[1], 0);
  EXPECT_GE(edge[2], 250);
}

// -r and -w/-h give the sizes that mutool draw gives with the same options.
TEST_F(RenderCommand, ResolutionAndFitAsMutoolDraws) {
  const char* sizes[] = {"-r 144", "-r 36", "-w 150", "-h 50", "-w 100 -h 100", "-w 1000 -h 30"};
  for (const char* options : sizes) {
    const std::string ours = dir_.File("ours.png");
    const std::string theirs = dir_.File("theirs.png");
    ASSERT_EQ(Run("render '" + pdf_ + "' --page 2 " + options + " -o '" + ours + "'"), 0) << options;
    ASSERT_EQ(std::system(("mutool draw -q " + std::string(options) + " -o '" + theirs + "' '" + pdf_ +
                           "' 2 >/dev/null 2>&1")
                              .c_str()),
              0)
        << options;
    png_image a{}, b{};
    a.version = b.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&a, ours.c_str()));
    ASSERT_TRUE(png_image_begin_read_from_file(&b, theirs.c_str()));
    EXPECT_EQ(a.width, b.width) << options;
    EXPECT_EQ(a.height, b.height) << options;
    png_image_free(&a);
    png_image_free(&b);
  }
}

TEST_F(RenderCommand, RefusesBadRequests) {
  const std::string out = dir_.File("bad.png");
  EXPECT_NE(Run("render '" + pdf_ + "' --page 3 -o '" + out + "'"), 0);
  EXPECT_NE(Run("render '" + pdf_ + "' --page -1 -o '" + out + "'"), 0);
  EXPECT_NE(Run("render '" + pdf_ + "' --zoom 0 -o '" + out + "'"), 0);
  EXPECT_NE(Run("render '" + pdf_ + "' --zoom -2 -o '" + out + "'"), 0);
  EXPECT_NE(Run("render '" + dir_.File("missing.pdf") + "' -o '" + out + "'"), 0);
  EXPECT_NE(Run("render '" + pdf_ + "' -o '" + dir_.File("no/such/folder.png") + "'"), 0);
  EXPECT_FALSE(tovtest::FileExists(out));
}

}  // namespace
