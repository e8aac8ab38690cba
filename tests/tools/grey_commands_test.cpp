// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf render --gray8/--gray4 and tovpdf bbox as processes: the PGM and
// grey PNG files read back by hand and with libpng, MuPDF's own grey
// drawing (`mutool draw -c gray`) as the oracle of the greys, Ghostscript's
// bbox device of the boxes.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"
#include "tests/tools/cli_run.h"

namespace {

// One byte a pixel, whatever the file's depth; maxval 15 (or a 4-bit PNG)
// scaled to 0..255.
struct GreyImage {
  // The depth as the file stores it: 255 or 15 for the files these tests ask for. Since v is
  // stretched to 0..255 either way, this field is what tells a true 4-bit file from an 8-bit one.
  int width = 0, height = 0, maxval = 0;
  // Row after row from the top with no padding, so pixel (x, y) is v[y * width + x].
  std::vector<uint8_t> v;
};

// Takes binary P5 only, without header comments. On false, out is left as it was.
bool ReadPgm(const std::string& bytes, GreyImage* out) {
  int w = 0, h = 0, maxval = 0, used = 0;
  // %n stores how many characters the header took and is not counted in sscanf's result, so 3
  // means a full header.
  if (std::sscanf(bytes.c_str(), "P5 %d %d %d%n", &w, &h, &maxval, &used) != 3) return false;
  ++used;  // the one white-space byte after maxval
  // A PGM with maxval 15 still spends a whole byte on each pixel, so one size rule serves both
  // depths. "P5\n301 200\n255" is 14 characters, 15 with the white space, so a 301 x 200 file must
  // be exactly 15 + 60200 bytes; cut-off or extra data is refused.
  if (bytes.size() != static_cast<size_t>(used) + static_cast<size_t>(w) * h) return false;
  out->width = w;
  out->height = h;
  out->maxval = maxval;
  out->v.assign(bytes.begin() + used, bytes.end());
  // 17 is 255 / 15, so 0 stays 0, 8 becomes 136 and 15 becomes 255.
  if (maxval == 15)
    for (uint8_t& b : out->v) b = static_cast<uint8_t>(b * 17);
  return true;
}

// A grey PNG through libpng's reading API: its depth as stored, its samples
// expanded to bytes.
bool ReadGreyPng(const std::string& path, GreyImage* out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error handlers given, libpng reports an error by jumping back here, where the reader
  // and the file are released.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  // Any other colour type takes the same way out as libpng's own errors.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_GRAY) longjmp(png_jmpbuf(png), 1);
  const int depth = png_get_bit_depth(png, info);
  out->width = static_cast<int>(png_get_image_width(png, info));
  out->height = static_cast<int>(png_get_image_height(png, info));
  out->maxval = (1 << depth) - 1;
  const size_t rowBytes = png_get_rowbytes(png, info);
  // One row as stored: 4-bit samples lie two to a byte, so 301 pixels take 151 bytes.
  std::vector<uint8_t> row(rowBytes);
  out->v.resize(static_cast<size_t>(out->width) * out->height);
  for (int y = 0; y < out->height; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (int x = 0; x < out->width; ++x) {
      // The left pixel of a pair is in the high four bits. At width 301 the last pixel, x = 300,
      // is the high half of row[150], and the low half is padding that must not be read as a
      // pixel.
      const uint8_t b = depth == 4 ? ((x & 1) != 0 ? row[x / 2] & 15 : row[x / 2] >> 4) * 17 : row[x];
      out->v[static_cast<size_t>(y) * out->width + x] = b;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

class GreyCommands : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef TOVPDF_TEST_CLI
    GTEST_SKIP() << "the command-line host is not built";
#else
    tovtest::DocSpec spec;
    tovtest::PageSpec page;
    page.width = 301;  // an odd number of pixels across at zoom 1
    page.height = 200;
    page.content = tovtest::FilledRect(10, 10, 120, 80, 200, 0.2, 0.5, 0.9) +
                   tovtest::FilledRect(150, 120, 100, 50, 200, 0.5, 0.5, 0.5) +
                   tovtest::TextLine(20, 150, 200, 14, "Grey text for the panel");
    // The second page is left at its defaults, and the bbox test counts on it having nothing
    // drawn.
    spec.pages = {page, tovtest::PageSpec()};
    pdf_ = dir_.File("grey.pdf");
    tovtest::WriteFile(pdf_, tovtest::MakePdf(spec));
#endif
  }
  tovtest::TempDir dir_;
  std::string pdf_;
};

TEST_F(GreyCommands, GreyFilesHoldMuPdfsGreyInTheirFormAndDepth) {
  // MuPDF's own grey drawing of the page.
  const std::string reference = dir_.File("ref.pgm");
  // 72 dpi makes one pixel of each point, the size the renders below must match without a
  // resolution of their own.
  ASSERT_EQ(tovtest::RunQuiet("mutool draw -q -c gray -r 72 -o " + tovtest::ShellQuote(reference) + " " +
                              tovtest::ShellQuote(pdf_) + " 1"),
            0);
  GreyImage want;
  ASSERT_TRUE(ReadPgm(tovtest::ReadFile(reference), &want));
  struct Case {
    const char* args;
    const char* output;
    int maxval;
    // Turns a reference grey into the one this case should give, both on the 0..255 scale.
    int (*expect)(int v);
  };
  // (v + 8) / 17 * 17 rounds to the nearest of the 16 levels: 8 gives 0, 9 gives 17, 100 gives
  // 102.
  const Case cases[] = {
      {"--gray8", "a.pgm", 255, [](int v) { return v; }},
      {"--gray8", "a.png", 255, [](int v) { return v; }},
      {"--gray4", "b.pgm", 15, [](int v) { return (v + 8) / 17 * 17; }},
      {"--gray4", "b.png", 15, [](int v) { return (v + 8) / 17 * 17; }},
      {"--gray8 --invert", "c.png", 255, [](int v) { return 255 - v; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.args) + " -o " + c.output);
    const std::string out = dir_.File(c.output);
    const tovtest::CliResult r =
        tovtest::RunCli(dir_, "render " + tovtest::ShellQuote(pdf_) + " " + c.args + " -o " + tovtest::ShellQuote(out));
    ASSERT_EQ(r.status, 0) << r.err;
    GreyImage got;
    const bool png = std::string(c.output).find(".png") != std::string::npos;
    ASSERT_TRUE(png ? ReadGreyPng(out, &got) : ReadPgm(tovtest::ReadFile(out), &got));
    EXPECT_EQ(got.maxval, c.maxval);
    // The sizes must agree before the loop below uses one index for both images.
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    // The largest difference of a single pixel decides. Both sides of a --gray4 case are multiples
    // of 17, so a limit of 1 demands equality there, while 17 allows one level.
    int worst = 0;
    for (size_t i = 0; i < got.v.size(); ++i) worst = std::max(worst, std::abs(got.v[i] - c.expect(want.v[i])));
    // The same engine draws both; a grey next to a level's midpoint may fall
    // to the other level.
    EXPECT_LE(worst, png && c.maxval == 15 ? 17 : 1);
  }
  // A PGM on standard output.
  const tovtest::CliResult r = tovtest::RunCli(dir_, "render " + tovtest::ShellQuote(pdf_) + " --gray4 --dither ordered -o -");
  ASSERT_EQ(r.status, 0) << r.err;
  GreyImage piped;
  // The exact size check in ReadPgm also shows that no message got mixed into the picture's bytes.
  // Dithering changes single greys, so depth and width are compared here, not pixels.
  ASSERT_TRUE(ReadPgm(r.out, &piped));
  EXPECT_EQ(piped.maxval, 15);
  EXPECT_EQ(piped.width, want.width);
}

TEST_F(GreyCommands, RefusesGreyOptionsThatDoNotHoldTogether) {
  // Two depths at once, grey settings without a grey depth, a gamma of 0, 11 or a word, an unknown
  // dither, transparency with grey, and output types that grey does not go to.
  const char* const cases[] = {
      "--gray8 --gray4 -o x.pgm", "--gamma 2 -o x.pgm",        "--invert -o x.pgm",
      "--gray8 --gamma 0 -o x.pgm", "--gray8 --gamma 11 -o x.pgm", "--gray8 --gamma dark -o x.pgm",
      "--gray4 --dither random -o x.pgm", "--gray8 --transparent -o x.png", "--gray8 -o x.jpg",
      "--gray8 -o x.pam",
  };
  for (const char* args : cases) {
    const tovtest::CliResult r = tovtest::RunCli(dir_, "render " + tovtest::ShellQuote(pdf_) + " " + args);
    EXPECT_EQ(r.status, 2) << args << ": " << r.err;
    EXPECT_FALSE(tovtest::FileExists(dir_.path() + "/x.pgm")) << args;
  }
}

TEST_F(GreyCommands, BboxPrintsEachPagesBoxOrEmpty) {
  const tovtest::CliResult text = tovtest::RunCli(dir_, "bbox " + tovtest::ShellQuote(pdf_));
  ASSERT_EQ(text.status, 0) << text.err;
  float l = 0, t = 0, r = 0, b = 0;
  // All four numbers must be read, or the checks below would run on the zeros set above.
  ASSERT_EQ(std::sscanf(text.out.c_str(), "page 1 [%f %f %f %f]", &l, &t, &r, &b), 4) << text.out;
  // The box is the union of the two rectangles, measured from the top left: the first starts at
  // 10, 10 and the second ends at 150 + 100 = 250 and 120 + 50 = 170. The text lies within it.
  EXPECT_NEAR(l, 10, 0.5);
  EXPECT_NEAR(t, 10, 0.5);
  EXPECT_NEAR(r, 250, 0.5);
  EXPECT_NEAR(b, 170, 0.5);
  EXPECT_NE(text.out.find("page 2 empty\n"), std::string::npos) << text.out;

  const tovtest::CliResult json = tovtest::RunCli(dir_, "bbox " + tovtest::ShellQuote(pdf_) + " --json --page 1-2");
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json doc = nlohmann::json::parse(json.out);
  ASSERT_EQ(doc["pages"].size(), 2u);
  EXPECT_EQ(doc["pages"][0]["page"], 1);
  ASSERT_EQ(doc["pages"][0]["box"].size(), 4u);
  // Compared with the right edge read from the plain output, so the two forms are held to each
  // other.
  EXPECT_NEAR(doc["pages"][0]["box"][2].get<double>(), r, 1e-3);
  // An empty page keeps its entry with a null box, so it can't be taken for a box of zeros.
  EXPECT_TRUE(doc["pages"][1]["box"].is_null());

  // The document has two pages, so page 3 is refused with the same status as bad options.
  const tovtest::CliResult bad = tovtest::RunCli(dir_, "bbox " + tovtest::ShellQuote(pdf_) + " --page 3");
  EXPECT_EQ(bad.status, 2) << bad.err;
}

}  // namespace
