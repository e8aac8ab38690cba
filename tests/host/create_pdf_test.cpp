// TovCreatePdf as a host calls it, with independent readers of the result:
// qpdf, Poppler's pdfinfo, pdfimages and pdftoppm.
#include <tovpdf/tovpdf.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "tests/support/pictures.h"

namespace fs = std::filesystem;
using tovtest::TempDir;
using tovtest::U16;

namespace {

struct Command {
  int status = -1;
  std::string output;  // standard output and error
};

Command Shell(const std::string& command) {
  Command result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) result.output.append(chunk, n);
  result.status = pclose(pipe);
  return result;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// A page rendered by pdftoppm at 72 dpi (one pixel per point).
class Rendered {
 public:
  Rendered(const std::string& pdf, int page, const std::string& scratch) {
    const std::string prefix = scratch + "/render";
    const std::string p = std::to_string(page);
    if (Shell("pdftoppm -r 72 -f " + p + " -l " + p + " -singlefile " + Quote(pdf) + " " + Quote(prefix))
            .status != 0)
      return;
    ppm_ = tovtest::ReadFile(prefix + ".ppm");
    int max = 0, used = 0;
    if (std::sscanf(ppm_.c_str(), "P6 %d %d %d%n", &w_, &h_, &max, &used) != 3) w_ = h_ = 0;
    start_ = static_cast<size_t>(used) + 1;
  }
  // The colour at (x, y) as 0xRRGGBB; -1 outside the page or when it could
  // not be rendered.
  long At(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return -1;
    const size_t at = start_ + (static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)) * 3;
    if (at + 2 >= ppm_.size()) return -1;
    const auto c = [&](size_t i) { return static_cast<long>(static_cast<unsigned char>(ppm_[at + i])); };
    return (c(0) << 16) | (c(1) << 8) | c(2);
  }

 private:
  std::string ppm_;
  int w_ = 0, h_ = 0;
  size_t start_ = 0;
};

bool Near(long rgb, long want, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const long a = (rgb >> shift) & 0xFF, b = (want >> shift) & 0xFF;
    if (a - b > tolerance || b - a > tolerance) return false;
  }
  return true;
}

class CreatePdf : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = dir_.File("pictures");
    fs::create_directory(folder_);
    out_ = dir_.File("book.pdf");
  }
  std::string Pic(const std::string& name) const { return folder_ + "/" + name; }
  void SetTime(const std::string& name, int seconds) {
    static const fs::file_time_type start = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(Pic(name), start + std::chrono::seconds(seconds));
  }
  void Create(const std::string& folder) {
    TovCreatePdf(U16(folder).c_str(), U16(out_).c_str());
  }

  TempDir dir_;
  std::string folder_, out_;
};

TEST_F(CreatePdf, IndependentReadersSeeOnePagePerPictureInTimeOrder) {
  tovtest::WriteJpeg(Pic("my photo.jpg"), 20, 50, 0x00C000);
  tovtest::WritePng(Pic("a.png"), 40, 30, 0xE00000);
  tovtest::WriteJpeg(Pic("b.jpeg"), 24, 16, 0x0000E0);
  SetTime("a.png", 1);
  SetTime("my photo.jpg", 2);
  SetTime("b.jpeg", 3);
  Create(folder_);
  ASSERT_TRUE(fs::exists(out_));

  const Command check = Shell("qpdf --check " + Quote(out_));
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos) << check.output;

  const Command info = Shell("pdfinfo -f 1 -l 3 " + Quote(out_));
  EXPECT_EQ(info.status, 0) << info.output;
  EXPECT_NE(info.output.find("Pages:           3"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Page    1 size:  40 x 30 pts"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Page    2 size:  20 x 50 pts"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Page    3 size:  24 x 16 pts"), std::string::npos) << info.output;

  // pdfimages -list: page, num, type, width, height, color, comp, bpc, enc, ...
  const Command images = Shell("pdfimages -list " + Quote(out_));
  EXPECT_EQ(images.status, 0) << images.output;
  const char* rows[][4] = {{"1", "40", "30", "image"}, {"2", "20", "50", "jpeg"}, {"3", "24", "16", "jpeg"}};
  size_t line = images.output.find('\n', images.output.find("----"));
  for (const auto& row : rows) {
    ASSERT_NE(line, std::string::npos) << images.output;
    char page[8], type[16], color[16], enc[16];
    int num, w, h, comp, bpc;
    ASSERT_EQ(std::sscanf(images.output.c_str() + line + 1, "%7s %d %15s %d %d %15s %d %d %15s", page, &num,
                          type, &w, &h, color, &comp, &bpc, enc),
              9)
        << images.output;
    EXPECT_EQ(std::string(page), row[0]);
    EXPECT_EQ(std::to_string(w), row[1]);
    EXPECT_EQ(std::to_string(h), row[2]);
    EXPECT_EQ(std::string(enc), row[3]) << "page " << row[0];
    line = images.output.find('\n', line + 1);
  }

  // Each picture covers its page: the corners and the middle show its colour.
  struct Probe {
    int page, w, h;
    long rgb;
  } probes[] = {{1, 40, 30, 0xE00000}, {2, 20, 50, 0x00C000}, {3, 24, 16, 0x0000E0}};
  for (const Probe& p : probes) {
    for (const auto& xy : {std::pair{0, 0}, std::pair{p.w - 1, p.h - 1}, std::pair{p.w / 2, p.h / 2}}) {
      const long rgb = Rendered(out_, p.page, dir_.path()).At(xy.first, xy.second);
      EXPECT_TRUE(Near(rgb, p.rgb, 12)) << "page " << p.page << " at " << xy.first << "," << xy.second
                                        << ": " << std::hex << rgb;
    }
  }

  // The name with a space is drawn through its escaped token.
  const Command qdf = Shell("qpdf --qdf --object-streams=disable " + Quote(out_) + " -");
  EXPECT_NE(qdf.output.find("/my#20photo.jpg Do"), std::string::npos);
}

// Every kind of PNG shows the same pixels, whether it goes in as it is or
// through the engine's decoder.
TEST_F(CreatePdf, EveryKindOfPngShowsItsPixels) {
  struct Kind {
    const char* name;
    int colorType, bitDepth;
    bool interlaced, colourKey;
  } kinds[] = {
      {"grey1", 0, 1, false, false},   {"grey2", 0, 2, false, false},  {"grey4", 0, 4, false, false},
      {"grey8", 0, 8, false, false},   {"grey16", 0, 16, false, false}, {"rgb8", 2, 8, false, false},
      {"rgb16", 2, 16, false, false},  {"palette8", 3, 8, false, false}, {"palette2", 3, 2, false, false},
      {"greyalpha", 4, 8, false, false}, {"rgba", 6, 8, false, false},  {"interlaced", 2, 8, true, false},
      {"keyed", 2, 8, false, true},    {"keyedgrey", 0, 8, false, true},
  };
  const uint32_t quadrants[4] = {0xFF2040, 0x10E070, 0x4020FF, 0x808080};
  const int probes[4][2] = {{4, 3}, {12, 3}, {4, 9}, {12, 9}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    tovtest::PngSpec spec;
    spec.w = 16;
    spec.h = 12;
    spec.colorType = k.colorType;
    spec.bitDepth = k.bitDepth;
    spec.interlaced = k.interlaced;
    spec.colourKey = k.colourKey;
    std::copy(std::begin(quadrants), std::end(quadrants), spec.quadrants);
    const std::string folder = dir_.File(k.name);
    fs::create_directory(folder);
    tovtest::WriteFile(folder + "/" + k.name + ".png", tovtest::PngBytes(spec));
    Create(folder);
    const Rendered page(out_, 1, dir_.path());
    const unsigned maxValue = (1u << k.bitDepth) - 1;
    for (int q = 0; q < 4; ++q) {
      long want = quadrants[q];
      if (k.colorType == 0 || k.colorType == 4) {
        // Grey takes the red channel, at the picture's bit depth.
        const long grey = static_cast<long>((quadrants[q] >> 16) * maxValue / 255 * 255 / maxValue);
        want = (grey << 16) | (grey << 8) | grey;
      }
      if (k.colorType == 4 || k.colorType == 6) {  // half transparent over white
        long blended = 0;
        for (int shift = 0; shift <= 16; shift += 8)
          blended |= (((want >> shift) & 0xFF) + 255 + 1) / 2 << shift;
        want = blended;
      }
      if (k.colourKey && q == 3) want = 0xFFFFFF;  // the keyed colour is transparent
      const long got = page.At(probes[q][0], probes[q][1]);
      EXPECT_TRUE(Near(got, want, 12)) << "quadrant " << q << ": " << std::hex << got << " not " << want;
    }
  }
}

TEST_F(CreatePdf, AnEmptyFolderGivesAPdfWithoutPages) {
  Create(folder_);
  ASSERT_TRUE(fs::exists(out_));
  const Command check = Shell("qpdf --check " + Quote(out_));
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(Shell("qpdf --show-npages " + Quote(out_)).output, "0\n");
  // The module itself refuses to open a document without pages.
  ITovDocument* doc = nullptr;
  EXPECT_EQ(TovGetModule()->OpenDocument(U16(out_).c_str(), &doc), TOV_FAILED);
  EXPECT_EQ(doc, nullptr);
}

TEST_F(CreatePdf, ThePdfOpensInTheModule) {
  tovtest::WritePng(Pic("a.png"), 40, 30, 0xE00000);
  tovtest::WriteJpeg(Pic("b.jpg"), 20, 50, 0x00C000);
  SetTime("a.png", 1);
  SetTime("b.jpg", 2);
  Create(folder_ + "/");
  ITovDocument* doc = nullptr;
  ASSERT_EQ(TovGetModule()->OpenDocument(U16(out_).c_str(), &doc), TOV_OK);
  EXPECT_EQ(doc->GetPageCount(), 2);
  doc->Release();
}

TEST_F(CreatePdf, ATimeThatCannotBeReadReachesTheHostAsTheFileSystemError) {
  tovtest::WritePng(Pic("a.png"), 4, 4, 0);
  fs::create_symlink(Pic("gone.jpg"), Pic("link.jpg"));
  EXPECT_THROW(Create(folder_), fs::filesystem_error);
  EXPECT_FALSE(fs::exists(out_));
}

TEST_F(CreatePdf, BadArgumentsWriteNothing) {
  tovtest::WritePng(Pic("a.png"), 4, 4, 0);
  TovCreatePdf(nullptr, U16(out_).c_str());
  TovCreatePdf(U16(folder_).c_str(), nullptr);
  TovCreatePdf(nullptr, nullptr);
  EXPECT_FALSE(fs::exists(out_));
  out_ = dir_.File("missing/book.pdf");
  Create(folder_);
  EXPECT_FALSE(fs::exists(dir_.File("missing")));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

}  // namespace
