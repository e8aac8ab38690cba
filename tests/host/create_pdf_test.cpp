// SPDX-License-Identifier: AGPL-3.0-or-later
// TovCreatePdf as a host calls it, with independent readers of the result:
// qpdf, Poppler's pdfinfo, pdfimages and pdftoppm.
#include <tovpdf/tovpdf.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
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

// The readers that draw a page for the pixel checks.
enum class Reader { kPoppler, kMupdf };

// A page rendered by pdftoppm (or mutool draw) at 72 dpi (one pixel per
// point); mutool also draws a picture file as the engine decodes it.
class Rendered {
 public:
  Rendered(const std::string& file, int page, const std::string& scratch, Reader reader = Reader::kPoppler) {
    const std::string prefix = scratch + "/render";
    const std::string p = std::to_string(page);
    const std::string command =
        reader == Reader::kPoppler
            ? "pdftoppm -r 72 -f " + p + " -l " + p + " -singlefile " + Quote(file) + " " + Quote(prefix)
            : "mutool draw -q -r 72 -o " + Quote(prefix + ".ppm") + " " + Quote(file) + " " + p;
    std::remove((prefix + ".ppm").c_str());
    if (Shell(command).status != 0) return;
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
  // The colour at the middle of quadrant q (0 top left, 1 top right, 2
  // bottom left, 3 bottom right).
  long Quadrant(int q) const { return At(w_ * (q % 2 == 0 ? 1 : 3) / 4, h_ * (q < 2 ? 1 : 3) / 4); }
  int width() const { return w_; }
  int height() const { return h_; }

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

// A PDF without pages is a file that pdfinfo and the module refuse: a folder
// that gives no page writes nothing, and what the output path held stays.
TEST_F(CreatePdf, AFolderThatGivesNoPageWritesNothing) {
  Create(folder_);
  EXPECT_FALSE(fs::exists(out_));
  const std::string previous = "%PDF-1.4 the book that was here before\n";
  tovtest::WriteFile(out_, previous);
  Create(folder_);
  EXPECT_EQ(tovtest::ReadFile(out_), previous);
  // Files that are taken as pictures but cannot be read as any.
  tovtest::WriteFile(Pic("notes.png.txt"), "not a picture");
  tovtest::WriteFile(Pic("cut.jpg"), tovtest::JpegBytes(tovtest::JpegSpec()).substr(0, 40));
  Create(folder_);
  EXPECT_EQ(tovtest::ReadFile(out_), previous);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 2);
}

// Pictures as they look: a camera JPEG stored turned or mirrored (its EXIF
// orientation) shows upright, on a page of the upright size; a Photoshop
// CMYK JPEG shows its colours, not black. Checked in Poppler's and MuPDF's
// renders of the result, and against img2pdf.
TEST_F(CreatePdf, PicturesShowAsTheyLook) {
  // Upright: red, green / blue, yellow, 48 x 32.
  const uint32_t upright[4] = {0xFF0000, 0x00C000, 0x0000FF, 0xFFFF00};
  // For each EXIF orientation, the stored quadrant that shows in each
  // upright one (top left, top right, bottom left, bottom right), and the
  // page rotation that turns it upright.
  const struct {
    int orientation;
    int stored[4];
    int rotate;
  } orientations[] = {
      {1, {0, 1, 2, 3}, 0},   {2, {1, 0, 3, 2}, 0},  {3, {3, 2, 1, 0}, 180}, {4, {2, 3, 0, 1}, 180},
      {5, {0, 2, 1, 3}, 270}, {6, {2, 0, 3, 1}, 90}, {7, {3, 1, 2, 0}, 90},  {8, {1, 3, 0, 2}, 270},
  };
  for (const auto& o : orientations) {
    SCOPED_TRACE("EXIF orientation " + std::to_string(o.orientation));
    tovtest::JpegSpec spec;
    spec.exifOrientation = o.orientation;
    const bool turned = o.orientation >= 5;
    spec.w = turned ? 32 : 48;
    spec.h = turned ? 48 : 32;
    for (int q = 0; q < 4; ++q) spec.quadrants[o.stored[q]] = upright[q];
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    tovtest::WriteFile(Pic("photo.jpg"), tovtest::JpegBytes(spec));
    Create(folder_);
    ASSERT_TRUE(fs::exists(out_));
    const Command check = Shell("qpdf --check " + Quote(out_));
    EXPECT_EQ(check.status, 0) << check.output;
    const Command info = Shell("pdfinfo " + Quote(out_));
    EXPECT_NE(info.output.find("Page rot:        " + std::to_string(o.rotate) + "\n"), std::string::npos)
        << info.output;
    // The media box is the picture as stored (the rotation turns it).
    EXPECT_NE(info.output.find("Page size:       " + std::to_string(spec.w) + " x " + std::to_string(spec.h)),
              std::string::npos)
        << info.output;
    for (Reader reader : {Reader::kPoppler, Reader::kMupdf}) {
      const Rendered page(out_, 1, dir_.path(), reader);
      EXPECT_EQ(page.width(), 48);
      EXPECT_EQ(page.height(), 32);
      for (int q = 0; q < 4; ++q)
        EXPECT_TRUE(Near(page.Quadrant(q), upright[q], 24))
            << (reader == Reader::kPoppler ? "Poppler" : "MuPDF") << ", quadrant " << q << ": " << std::hex
            << page.Quadrant(q);
    }
    // img2pdf turns the pages it turns (it refuses the mirrored ones) the
    // same way, on the same media box.
    if (o.orientation == 1 || o.orientation == 3 || o.orientation == 6 || o.orientation == 8) {
      const std::string peer = dir_.File("img2pdf.pdf");
      ASSERT_EQ(Shell("img2pdf " + Quote(Pic("photo.jpg")) + " -o " + Quote(peer)).status, 0);
      const Command peerInfo = Shell("pdfinfo " + Quote(peer));
      for (const char* key : {"Page size:", "Page rot:"}) {
        const auto line = [&](const std::string& text) {
          const size_t at = text.find(key);
          return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
        };
        EXPECT_EQ(line(info.output), line(peerInfo.output)) << key;
      }
    }
  }
}

TEST_F(CreatePdf, AnAdobeCmykJpegShowsItsColours) {
  tovtest::JpegSpec spec;
  spec.cmyk = true;
  const uint32_t cmyk[4] = {0xFF000000, 0x00FF0000, 0x0000FF00, 0x40000040};  // cyan, magenta, yellow, a dark cyan
  for (int q = 0; q < 4; ++q) spec.quadrants[q] = cmyk[q];
  const std::string picture = Pic("scan.jpg");
  tovtest::WriteFile(picture, tovtest::JpegBytes(spec));
  Create(folder_);
  ASSERT_TRUE(fs::exists(out_));
  const Command check = Shell("qpdf --check " + Quote(out_));
  EXPECT_EQ(check.status, 0) << check.output;
  // The bytes go in as they are, with the decode array that inverts them.
  const Command qdf = Shell("qpdf --qdf --object-streams=disable " + Quote(out_) + " -");
  EXPECT_NE(qdf.output.find("/Filter /DCTDecode"), std::string::npos);
  EXPECT_NE(qdf.output.find("/Decode [\n    1\n    0\n    1\n    0\n    1\n    0\n    1\n    0\n  ]"),
            std::string::npos)
      << qdf.output.substr(0, 2000);
  // MuPDF draws the page as it draws the picture itself; Poppler as it
  // draws img2pdf's PDF of the picture.
  const std::string peer = dir_.File("img2pdf.pdf");
  ASSERT_EQ(Shell("img2pdf " + Quote(picture) + " -o " + Quote(peer)).status, 0);
  const Rendered mupdf(out_, 1, dir_.path(), Reader::kMupdf);
  const Rendered engine(picture, 1, dir_.path(), Reader::kMupdf);
  const Rendered poppler(out_, 1, dir_.path(), Reader::kPoppler);
  const Rendered popplerPeer(peer, 1, dir_.path(), Reader::kPoppler);
  for (int q = 0; q < 4; ++q) {
    SCOPED_TRACE("quadrant " + std::to_string(q));
    EXPECT_NE(engine.Quadrant(q), 0x000000);
    EXPECT_TRUE(Near(mupdf.Quadrant(q), engine.Quadrant(q), 8)) << std::hex << mupdf.Quadrant(q) << " "
                                                                << engine.Quadrant(q);
    EXPECT_TRUE(Near(poppler.Quadrant(q), popplerPeer.Quadrant(q), 8))
        << std::hex << poppler.Quadrant(q) << " " << popplerPeer.Quadrant(q);
  }
}

// A damaged JPEG does not go into the PDF as it is: the engine decodes what
// it can of it (a file cut short in its scan shows its first rows), or the
// file adds no page. Whatever comes out, qpdf finds nothing to warn about.
TEST_F(CreatePdf, DamagedJpegsAreDecodedOrSkipped) {
  tovtest::JpegSpec spec;
  spec.w = 64;
  spec.h = 64;
  const std::string sound = tovtest::JpegBytes(spec);
  tovtest::JpegSpec cmykSpec = spec;
  cmykSpec.cmyk = true;
  cmykSpec.quadrants[0] = 0xFF000000;  // cyan at the top left
  const std::string cmyk = tovtest::JpegBytes(cmykSpec);
  // The offset of the first scan's data.
  const size_t scan = sound.find("\xFF\xDA");
  ASSERT_NE(scan, std::string::npos);
  std::string garbage = sound;
  garbage.insert(scan, "garbage");  // bytes where a marker should be
  std::string longSegment = sound;
  longSegment[scan + 2] = '\x7F';  // the scan header runs past the end
  const struct {
    const char* name;
    std::string bytes;
    const std::string* sound;  // the picture before the damage, when a page shows it
  } cases[] = {
      {"cut short in the scan", sound.substr(0, sound.size() - 10), &sound},
      {"CMYK, cut short in the scan", cmyk.substr(0, cmyk.size() - 10), &cmyk},
      {"garbage before a marker", garbage, &sound},
      {"a scan header longer than the file", longSegment, nullptr},
  };
  // The pictures before the damage, as each reader draws them.
  const auto write = [&](const std::string& picture) {
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    tovtest::WriteFile(Pic("a.jpg"), picture);
    tovtest::WritePng(Pic("b.png"), 10, 10, 0x0000E0);
    SetTime("a.jpg", 1);
    SetTime("b.png", 2);
    Create(folder_);
  };
  std::map<const std::string*, std::map<Reader, long>> before;
  for (const std::string* picture : {&sound, &cmyk}) {
    write(*picture);
    for (Reader reader : {Reader::kPoppler, Reader::kMupdf})
      before[picture][reader] = Rendered(out_, 1, dir_.path(), reader).Quadrant(0);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write(c.bytes);
    const bool page = c.sound != nullptr;
    const Command check = Shell("qpdf --check " + Quote(out_));
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
    EXPECT_EQ(Shell("qpdf --show-npages " + Quote(out_)).output, page ? "2\n" : "1\n");
    if (!page) continue;
    // Pixels, not the damaged bytes.
    EXPECT_EQ(Shell("qpdf --qdf --object-streams=disable " + Quote(out_) + " -").output.find("/DCTDecode"),
              std::string::npos);
    for (Reader reader : {Reader::kPoppler, Reader::kMupdf}) {
      const Rendered rendered(out_, 1, dir_.path(), reader);
      EXPECT_EQ(rendered.width(), 64);
      EXPECT_TRUE(Near(rendered.Quadrant(0), before[c.sound][reader], 12)) << std::hex << rendered.Quadrant(0);
    }
  }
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

// A link that points nowhere is left out with a message; the other
// pictures make the book.
TEST_F(CreatePdf, ALinkThatPointsNowhereIsLeftOutWithAMessage) {
  tovtest::WritePng(Pic("a.png"), 4, 4, 0);
  fs::create_symlink(Pic("gone.jpg"), Pic("link.jpg"));
  struct Seen {
    static void TOVPDF_CALL Note(int32_t, const char* message, void* data) {
      static_cast<std::string*>(data)->append(message).append("\n");
    }
  };
  std::string errors;
  TovSetMessageCallback(&Seen::Note, &errors);
  EXPECT_NO_THROW(Create(folder_));
  TovSetMessageCallback(nullptr, nullptr);
  EXPECT_EQ(Shell("qpdf --show-npages " + Quote(out_)).output, "1\n");
  EXPECT_NE(errors.find(Pic("link.jpg")), std::string::npos) << errors;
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
