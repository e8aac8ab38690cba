// SPDX-License-Identifier: AGPL-3.0-or-later
// TovCreatePdfFromFiles as a host calls it: the pages in the order of the
// list, what became of each file, the refusals that leave the output as it
// was, and the page sizes at the pictures' own resolutions, against
// img2pdf's pages of the same pictures (read by Poppler's pdfinfo).
#include <tovpdf/tovpdf.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/oracles.h"
#include "tests/support/pictures.h"

namespace fs = std::filesystem;
using tovtest::TempDir;
using tovtest::U16;

namespace {

// Quotes a path for the shell. Nothing is escaped, so the path itself must not hold a single
// quote.
std::string Q(const std::string& s) { return "'" + s + "'"; }

// Each page's media box size as pdfinfo gives it ("W x H").
std::vector<std::string> PageSizes(const std::string& pdf) {
  // The page range makes pdfinfo print a box for each page instead of the first only; 9999 just
  // stands above the page counts used here.
  const std::string out = tovtest::RunCapture("pdfinfo -box -f 1 -l 9999 " + Q(pdf) + " 2>/dev/null");
  std::vector<std::string> sizes;
  const std::regex box("MediaBox: +([-0-9.]+) +([-0-9.]+) +([-0-9.]+) +([-0-9.]+)");
  for (std::sregex_iterator it(out.begin(), out.end(), box), end; it != end; ++it) {
    char text[64];
    // Upper corner minus lower corner, since a box need not start at 0. Two fixed decimals let the
    // tests compare sizes as text.
    std::snprintf(text, sizeof text, "%.2f x %.2f", std::stod((*it)[3]) - std::stod((*it)[1]),
                  std::stod((*it)[4]) - std::stod((*it)[2]));
    sizes.push_back(text);
  }
  return sizes;
}

// The call with a list of UTF-8 paths.
int32_t Create(const std::vector<std::string>& files, const std::string& out, uint32_t flags,
               std::vector<int32_t>* pageOf) {
  std::vector<std::basic_string<tovchar_t>> wide;
  for (const auto& f : files) wide.push_back(U16(f));
  std::vector<const tovchar_t*> list;
  // Pointers are taken only once wide is complete: a later push_back could move the strings and
  // leave the earlier pointers dangling.
  for (const auto& w : wide) list.push_back(w.c_str());
  // -7 is neither a page number nor the 0 of a file without a page, so an entry the call fails to
  // set shows up in the comparison.
  pageOf->assign(files.size(), -7);
  return TovCreatePdfFromFiles(list.data(), static_cast<int32_t>(list.size()), U16(out).c_str(), flags,
                               pageOf->data());
}

// The CRC that PNG chunks carry, one bit at a time. 0 - (c & 1) is all ones when the low bit is
// set and zero otherwise, so the polynomial is mixed in only for a set bit.
uint32_t Crc32(const std::string& bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// Highest byte first, the order in which PNG stores its numbers.
std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// The PNG with a pHYs chunk after its header (unit 1: per metre).
std::string WithPhys(std::string png, uint32_t x, uint32_t y, int unit) {
  const std::string body = "pHYs" + Be32(x) + Be32(y) + std::string(1, static_cast<char>(unit));
  // The header ends at byte 33: 8 of signature, then 4 length, 4 type, 13 data and 4 CRC. The
  // length 9 counts only the data (4 + 4 + 1), while the CRC covers the type as well.
  png.insert(33, Be32(9) + body + Be32(Crc32(body)));
  return png;
}

// The JPEG with its JFIF density set (libjpeg writes the JFIF segment first).
std::string WithJfif(std::string jpeg, int unit, int x, int y) {
  // The identifier follows the start marker, the segment marker and the segment length, 2 bytes
  // each. The explicit 5 keeps the zero byte in the comparison. Any other layout gives an empty
  // string, which the test refuses before using it.
  if (jpeg.compare(6, 5, std::string("JFIF\0", 5)) != 0) return "";
  // Bytes 6 to 10 hold the identifier and 11 to 12 the version, so the unit is at 13, followed by
  // the two densities, high byte first.
  jpeg[13] = static_cast<char>(unit);
  jpeg[14] = static_cast<char>(x >> 8);
  jpeg[15] = static_cast<char>(x);
  jpeg[16] = static_cast<char>(y >> 8);
  jpeg[17] = static_cast<char>(y);
  return jpeg;
}

TEST(CreatePdfFromFiles, PagesComeInTheOrderGivenAndEachFileSaysItsPage) {
  TempDir dir;
  tovtest::WritePng(dir.File("b.PNG"), 30, 20, 0xFF0000);
  tovtest::WriteJpeg(dir.File("a.JPG"), 40, 10, 0x00FF00);
  tovtest::WriteFile(dir.File("notes.txt"), "no picture");
  tovtest::WritePng(dir.File("photo"), 12, 34, 0x0000FF);  // no extension at all
  // A folder named like a picture must be passed over, not end the call.
  fs::create_directory(dir.File("folder.png"));
  const std::string out = dir.File("out.pdf");
  std::vector<int32_t> pageOf;
  const std::vector<std::string> files = {dir.File("b.PNG"), dir.File("notes.txt"), dir.File("a.JPG"),
                                          dir.File("missing.png"), dir.File("folder.png"), dir.File("photo"),
                                          dir.File("b.PNG")};
  // Seven entries, four pages: the text file, the missing file and the folder add none, and b.PNG,
  // listed twice, adds two.
  ASSERT_EQ(Create(files, out, 0, &pageOf), 4);
  // Pages count from 1 and 0 means no page. Skipped files use up no number, so a.JPG, third in the
  // list, is page 2.
  EXPECT_EQ(pageOf, (std::vector<int32_t>{1, 0, 2, 0, 0, 3, 4}));
  EXPECT_EQ(PageSizes(out), (std::vector<std::string>{"30.00 x 20.00", "40.00 x 10.00", "12.00 x 34.00",
                                                      "30.00 x 20.00"}));
  // qpdf ends with 0 only when it has neither errors nor warnings; echo puts that status into the
  // captured output.
  EXPECT_EQ(tovtest::RunCapture("qpdf --check " + Q(out) + " >/dev/null 2>&1; echo $?"), "0\n");
  // A null output array is fine too.
  std::basic_string<tovchar_t> one = U16(dir.File("a.JPG"));
  const tovchar_t* list[] = {one.c_str()};
  EXPECT_EQ(TovCreatePdfFromFiles(list, 1, U16(dir.File("one.pdf")).c_str(), 0, nullptr), 1);
}

// Every JPEG reaches the PDF byte for byte, whatever its size next to the
// others' and whatever comes between: a PNG that is decoded and deflated,
// and one whose pixels do not decode (its image object is taken out again,
// which leaves a free object in the file). Poppler's pdfimages extracts the
// JPEG streams as they are stored; qpdf finds nothing to warn about.
TEST(CreatePdfFromFiles, JpegsGoInByteForByteWhateverComesBetween) {
  TempDir dir;
  tovtest::JpegSpec large;
  large.w = 640;
  large.h = 480;
  tovtest::WriteFile(dir.File("large.jpg"), tovtest::JpegBytes(large));
  tovtest::WriteJpeg(dir.File("small.jpg"), 16, 8, 0x336699);
  tovtest::WriteJpeg(dir.File("middle.jpg"), 200, 100, 0x993366);
  std::string broken = tovtest::PngBytes(40, 30, 0x10C020);
  for (size_t i = broken.find("IDAT") + 6, end = i + 14; i < end; ++i) broken[i] ^= 0x5A;
  tovtest::WriteFile(dir.File("broken.png"), broken);
  tovtest::PngSpec interlaced;
  interlaced.interlaced = true;  // decoded, then deflated on writing
  tovtest::WriteFile(dir.File("interlaced.png"), tovtest::PngBytes(interlaced));
  const std::vector<std::string> jpegs = {"small.jpg", "large.jpg", "small.jpg", "middle.jpg"};
  const std::vector<std::string> files = {dir.File("small.jpg"),  dir.File("broken.png"), dir.File("large.jpg"),
                                          dir.File("interlaced.png"), dir.File("small.jpg"),
                                          dir.File("middle.jpg")};
  const std::string out = dir.File("out.pdf");
  std::vector<int32_t> pageOf;
  ASSERT_EQ(Create(files, out, 0, &pageOf), 5);
  EXPECT_EQ(pageOf, (std::vector<int32_t>{1, 0, 2, 3, 4, 5}));
  EXPECT_EQ(tovtest::RunCapture("qpdf --check " + Q(out) + " 2>&1 | grep -ci warning"), "0\n");
  EXPECT_EQ(tovtest::RunCapture("qpdf --check " + Q(out) + " >/dev/null 2>&1; echo $?"), "0\n");
  fs::create_directory(dir.File("x"));
  ASSERT_EQ(tovtest::RunCapture("pdfimages -j " + Q(out) + " " + Q(dir.File("x/i")) + " 2>&1; echo $?"), "0\n");
  std::vector<std::string> extracted;
  for (const auto& entry : fs::directory_iterator(dir.File("x")))
    if (entry.path().extension() == ".jpg") extracted.push_back(entry.path().string());
  std::sort(extracted.begin(), extracted.end());
  ASSERT_EQ(extracted.size(), jpegs.size());
  for (size_t i = 0; i < jpegs.size(); ++i)
    EXPECT_EQ(tovtest::ReadFile(extracted[i]), tovtest::ReadFile(dir.File(jpegs[i]))) << jpegs[i];
}

TEST(CreatePdfFromFiles, RefusalsLeaveTheOutputAsItWas) {
  TempDir dir;
  tovtest::WritePng(dir.File("a.png"), 3, 4, 0);
  tovtest::WriteFile(dir.File("bad.png"), "not a PNG");
  const std::string out = dir.File("out.pdf");
  tovtest::WriteFile(out, "an existing file");
  const std::basic_string<tovchar_t> good = U16(dir.File("a.png")), bad = U16(dir.File("bad.png"));
  const std::basic_string<tovchar_t> outWide = U16(out), empty;
  const std::basic_string<tovchar_t> noFolder = U16(dir.File("no/such/out.pdf"));
  const tovchar_t* goodList[] = {good.c_str()};
  // The null path is one entry among others: it adds no page, and the call returns 0, not
  // TOV_E_INVALIDARG.
  const tovchar_t* badList[] = {bad.c_str(), nullptr};
  struct Case {
    const char* what;
    const tovchar_t* const* files;
    int32_t count;
    const tovchar_t* output;
    int32_t result;
  };
  const Case cases[] = {
      {"no list", nullptr, 1, outWide.c_str(), TOV_E_INVALIDARG},
      {"an empty list", goodList, 0, outWide.c_str(), TOV_E_INVALIDARG},
      {"a count below 0", goodList, -1, outWide.c_str(), TOV_E_INVALIDARG},
      {"no output", goodList, 1, nullptr, TOV_E_INVALIDARG},
      {"an empty output", goodList, 1, empty.c_str(), TOV_E_INVALIDARG},
      {"no picture that reads, a null path", badList, 2, outWide.c_str(), 0},
      {"an output folder that does not exist", goodList, 1, noFolder.c_str(), TOV_E_WRITE_FAILED},
  };
  for (const Case& c : cases) {
    // Two entries, the highest count among the cases.
    int32_t pageOf[2] = {-7, -7};
    EXPECT_EQ(TovCreatePdfFromFiles(c.files, c.count, c.output, 0, pageOf), c.result) << c.what;
    EXPECT_EQ(tovtest::ReadFile(out), "an existing file") << c.what;
    size_t entries = 0;
    for (auto it = fs::directory_iterator(dir.path()); it != fs::directory_iterator(); ++it) ++entries;
    // The three are a.png, bad.png and out.pdf.
    EXPECT_EQ(entries, 3u) << c.what << ": a temporary file stayed";
  }
}

TEST(CreatePdfFromFiles, PageSizesAtThePicturesResolutionAsImg2pdfMakesThem) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    const char* size;  // at the resolution, as img2pdf gives it
  };
  const std::string png = tovtest::PngBytes(150, 100, 0x808080);
  const std::string jpeg = tovtest::JpegBytes(150, 100, 0x808080);
  tovtest::JpegSpec exif;
  exif.w = 150;
  exif.h = 100;
  exif.exifOrientation = 1;
  // A side in points is pixels * 72 / dpi. 11811 per metre is 300 dpi, so 150 pixels give 36. At
  // the default 96 dpi, 150 x 100 gives 112.5 x 75, and a ratio without a unit (2 to 1) does not
  // stretch the page. 5906 per metre is 150.01 dpi, which unrounded would give 71.99 and not
  // 72.00.
  const Case cases[] = {
      {"png300.png", WithPhys(png, 11811, 11811, 1), "36.00 x 24.00"},      // 300 dpi
      {"png-aspect.png", WithPhys(png, 2, 1, 0), "112.50 x 75.00"},       // no unit: 96 dpi
      {"png-none.png", png, "112.50 x 75.00"},                             // none: 96 dpi
      {"png-wide.png", WithPhys(png, 5906, 2953, 1), "72.00 x 96.00"},     // 150 x 75 dpi
      {"jpeg150.jpg", WithJfif(jpeg, 1, 150, 150), "72.00 x 48.00"},
      {"jpeg-aspect.jpg", WithJfif(jpeg, 0, 1, 1), "112.50 x 75.00"},      // 96 dpi
      {"jpeg-zero.jpg", WithJfif(jpeg, 1, 0, 0), "112.50 x 75.00"},        // 96 dpi
      {"jpeg-exif.jpg", tovtest::JpegBytes(exif), "150.00 x 100.00"},     // Exif without one: 72 dpi
  };
  std::vector<std::string> files;
  std::vector<std::string> want;
  for (const Case& c : cases) {
    // Catches a JPEG that WithJfif could not change.
    ASSERT_FALSE(c.bytes.empty()) << c.name;
    tovtest::WriteFile(dir.File(c.name), c.bytes);
    files.push_back(dir.File(c.name));
    want.push_back(c.size);
    // img2pdf's page of the same picture.
    const std::string ref = dir.File(std::string(c.name) + ".img2pdf.pdf");
    int status = 0;
    tovtest::RunCapture("img2pdf " + Q(dir.File(c.name)) + " -o " + Q(ref) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << c.name;
    // Holds the size written in the table against img2pdf first, so that want, compared below, is
    // backed by an independent program.
    EXPECT_EQ(PageSizes(ref), std::vector<std::string>{c.size}) << c.name << ": img2pdf";
  }
  std::vector<int32_t> pageOf;
  const std::string out = dir.File("out.pdf");
  // The result is the number of pages, so this demands that no file was skipped; only then do the
  // sizes line up with want one to one.
  ASSERT_EQ(Create(files, out, TOV_PICTURES_AT_RESOLUTION, &pageOf), static_cast<int32_t>(files.size()));
  EXPECT_EQ(PageSizes(out), want);
  // Without the flag: one pixel to one point, whatever the file records.
  ASSERT_EQ(Create(files, out, 0, &pageOf), static_cast<int32_t>(files.size()));
  // Written over the previous output, so the changed sizes also show that a successful call
  // replaces an existing file.
  EXPECT_EQ(PageSizes(out), std::vector<std::string>(files.size(), "150.00 x 100.00"));
}

}  // namespace
