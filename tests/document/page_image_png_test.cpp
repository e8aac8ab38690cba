// SPDX-License-Identifier: AGPL-3.0-or-later
// Writing one page image: a whole PNG under its name, or nothing under it
// and no temporary file beside it.
#include "document/page_image_png.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/png_file.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

TEST(PageImagePng, AWholeImageTakesTheNameAndAFailedOneLeavesNothing) {
  tovtest::TempDir dir;
  std::vector<uint8_t> pixels(4 * 6 * 4, 0);
  for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = pixels[i + 3] = 255;  // opaque red
  const std::string path = dir.File("p000000.png");
  ASSERT_TRUE(tov::document::WriteRgbaPng(path.c_str(), pixels.data(), 4, 6, 16));
  int w = 0, h = 0;
  const std::vector<uint8_t> read = tovtest::ReadPngRgba(path, &w, &h);
  EXPECT_EQ(read, pixels);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"p000000.png"});

  // A file already under the name is replaced whole.
  tovtest::WriteFile(path, std::string(100000, 'x'));
  ASSERT_TRUE(tov::document::WriteRgbaPng(path.c_str(), pixels.data(), 4, 6, 16));
  EXPECT_EQ(tovtest::ReadPngRgba(path, &w, &h), pixels);
  EXPECT_EQ(Names(dir.path()).size(), 1u);

  // No folder to write in; a folder under the name: false, and nothing left.
  EXPECT_FALSE(tov::document::WriteRgbaPng(dir.File("missing/p.png").c_str(), pixels.data(), 4, 6, 16));
  fs::create_directory(dir.File("taken.png"));
  EXPECT_FALSE(tov::document::WriteRgbaPng(dir.File("taken.png").c_str(), pixels.data(), 4, 6, 16));
  EXPECT_TRUE(fs::is_directory(dir.File("taken.png")));
  EXPECT_EQ(Names(dir.path()).size(), 2u);
}

}  // namespace
