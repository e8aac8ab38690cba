// SPDX-License-Identifier: AGPL-3.0-or-later
// The command-line host on a day's work, beside mutool, pdfinfo and qpdf:
// several pages drawn in one run, the PNM pictures, the page sizes pdfinfo
// gives, errors in one plain line, -o onto a symbolic link, the colour of a
// mark. Each case says how the host once behaved and checks how it behaves
// now, with an independent reader wherever one exists.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"
#include "tests/tools/cli_run.h"

namespace {

namespace fs = std::filesystem;

std::string Q(const std::string& s) { return "'" + s + "'"; }

// Any PNG as RGBA (libpng converts), or empty.
std::vector<uint8_t> ReadAnyPng(const std::string& path, int* w, int* h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return {};
  *w = static_cast<int>(image.width);
  *h = static_cast<int>(image.height);
  return rgba;
}

int Lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

class CliEveryday : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef TOVPDF_TEST_CLI
    GTEST_SKIP() << "the command-line host is not built";
#else
    // Three pages of different sizes and colours; the third turned a
    // quarter, with a crop box smaller than its media box.
    tovtest::DocSpec spec;
    tovtest::PageSpec a, b, c;
    a.width = 120;
    a.height = 90;
    a.content = tovtest::FilledRect(10, 10, 40, 30, 90, 1, 0, 0) + tovtest::TextLine(10, 70, 90, 10, "First page");
    b.width = 100;
    b.height = 140;
    b.content = tovtest::FilledRect(20, 20, 50, 50, 140, 0, 0, 1);
    c.width = 200;
    c.height = 150;
    c.rotate = 90;
    c.content = tovtest::FilledRect(0, 0, 60, 60, 150, 0, 1, 0);
    spec.pages = {a, b, c};
    pdf_ = dir_.File("book.pdf");
    tovtest::WriteFile(pdf_, tovtest::MakePdf(spec));
#endif
  }

  tovtest::CliResult Run(const std::string& args) { return tovtest::RunCli(dir_, args); }

  tovtest::TempDir dir_;
  std::string pdf_;
};

TEST_F(CliEveryday, RendersSeveralPagesInOneRunAsMutoolDoes) {
  // mutool's pictures of the same pages, the oracle for every case.
  ASSERT_EQ(Run("--version").status, 0);
  int status = 0;
  tovtest::RunCapture("mutool draw -q -r 72 -o " + Q(dir_.File("mu-%d.png")) + " " + Q(pdf_) + " 1-3", &status);
  ASSERT_EQ(status, 0);
  struct Case {
    const char* once;   // how the host behaved before
    std::string args;   // after "render FILE"
    std::vector<std::pair<std::string, int>> files;  // written, and the page each shows
  };
  const Case cases[] = {
      {"one page per run", "--pages 1-N -o " + Q(dir_.File("p-%d.png")),
       {{"p-1.png", 1}, {"p-2.png", 2}, {"p-3.png", 3}}},
      {"one page per run", "--pages 3,1 -o " + Q(dir_.File("z-%03d.png")), {{"z-003.png", 3}, {"z-001.png", 1}}},
      {"-o took .png only", "--page 2 -o " + Q(dir_.File("two.PNG")), {{"two.PNG", 2}}},
      // One page and a name with %d: the number goes in, as mutool does.
      {"one page per run", "--pages 2 -o " + Q(dir_.File("one-%d.png")), {{"one-2.png", 2}}},
  };
  for (const Case& c : cases) {
    const tovtest::CliResult r = Run("render " + Q(pdf_) + " " + c.args);
    ASSERT_EQ(r.status, 0) << c.args << "\n" << r.err;
    EXPECT_EQ(Lines(r.out), static_cast<int>(c.files.size())) << r.out;
    for (const auto& [name, page] : c.files) {
      int w = 0, h = 0, mw = 0, mh = 0;
      const std::vector<uint8_t> ours = ReadAnyPng(dir_.File(name), &w, &h);
      const std::vector<uint8_t> mu = ReadAnyPng(dir_.File("mu-" + std::to_string(page) + ".png"), &mw, &mh);
      ASSERT_FALSE(ours.empty()) << name << " (" << c.once << ")";
      EXPECT_EQ(w, mw) << name;
      EXPECT_EQ(h, mh) << name;
      EXPECT_TRUE(ours == mu) << name << ": not mutool's pixels";
    }
  }
}

TEST_F(CliEveryday, WritesPnmPicturesByTheirName) {
  // mutool reads PNM pictures as documents (at 96 dpi, a picture without a
  // resolution): it turns ours into PNGs, whose pixels must be those of our
  // own PNG of the same page.
  ASSERT_EQ(Run("render " + Q(pdf_) + " --page 1 -o " + Q(dir_.File("ref.png"))).status, 0);
  int rw = 0, rh = 0;
  const std::vector<uint8_t> ref = ReadAnyPng(dir_.File("ref.png"), &rw, &rh);
  ASSERT_FALSE(ref.empty());
  struct Case {
    const char* name;
    const char* magic;  // the file's first bytes
    bool grey;
  };
  const Case cases[] = {{"a.pnm", "P6\n120 90\n255\n", false},
                        {"a.ppm", "P6\n", false},
                        {"a.pgm", "P5\n120 90\n255\n", true},
                        {"a.pam", "P7\nWIDTH 120\nHEIGHT 90\nDEPTH 3\n", false},
                        {"b.PAM", "P7\n", false}};
  for (const Case& c : cases) {
    // Before, each was refused: "-o takes a name ending in .png".
    const tovtest::CliResult r = Run("render " + Q(pdf_) + " --page 1 -o " + Q(dir_.File(c.name)));
    ASSERT_EQ(r.status, 0) << c.name << "\n" << r.err;
    const std::string bytes = tovtest::ReadFile(dir_.File(c.name));
    EXPECT_EQ(bytes.compare(0, std::string(c.magic).size(), c.magic), 0) << c.name;
    int status = 0;
    const std::string converted = dir_.File(std::string(c.name) + ".png");
    tovtest::RunCapture("mutool draw -q -r 96 -o " + Q(converted) + " " + Q(dir_.File(c.name)), &status);
    ASSERT_EQ(status, 0) << c.name;
    int w = 0, h = 0;
    const std::vector<uint8_t> back = ReadAnyPng(converted, &w, &h);
    ASSERT_EQ(w, rw) << c.name;
    ASSERT_EQ(h, rh) << c.name;
    int worst = 0;
    for (size_t i = 0; i < back.size(); i += 4) {
      for (int k = 0; k < 3; ++k) {
        // A grey picture against the grey of the RGB pixel.
        const int want = c.grey ? (ref[i] * 77 + ref[i + 1] * 150 + ref[i + 2] * 29) / 256 : ref[i + k];
        worst = std::max(worst, std::abs(int(back[i + k]) - want));
      }
    }
    EXPECT_LE(worst, c.grey ? 2 : 0) << c.name;
  }
  // A transparent page with alpha: RGBA in a .pam, refused where there is no alpha.
  tovtest::CliResult r = Run("render " + Q(pdf_) + " --transparent -o " + Q(dir_.File("t.pam")));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(tovtest::ReadFile(dir_.File("t.pam")).find("DEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\n"), std::string::npos);
  r = Run("render " + Q(pdf_) + " --transparent -o " + Q(dir_.File("t.pnm")));
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(tovtest::FileExists(dir_.File("t.pnm")));
}

TEST_F(CliEveryday, ErrorsAreOnePlainLine) {
  fs::create_directory(dir_.File("outs"));
  struct Case {
    const char* once;  // what the host said before
    std::string args;
    int status;
    std::string says;  // a part of the one line
  };
  const Case cases[] = {
      {"The following argument was not expected: extra", "render " + Q(pdf_) + " -o x.png extra", 2,
       "'extra' is not an option or argument of tovpdf render (see 'tovpdf render --help')"},
      {"Run 'tovpdf --help' ...", "info " + Q(pdf_) + " --frobnicate", 2, "(see 'tovpdf info --help')"},
      {"--zoom: 1 required ZOOM missing", "render " + Q(pdf_) + " -o x.png --zoom", 2,
       "--zoom needs a value (see 'tovpdf render --help')"},
      {"two lines: the error, then the help", "render " + Q(pdf_), 2,
       "--output is required (see 'tovpdf render --help')"},
      {"engine error: TOVERR_... first", "info " + Q(dir_.File("locked.pdf")), 1,
       Q(dir_.File("locked.pdf")).substr(1, dir_.File("locked.pdf").size()) + " is password-protected"},
      {"one page per run", "render " + Q(pdf_) + " --pages 1-2 -o " + Q(dir_.File("outs/p.png")), 2,
       "names one file for 2 pages: put %d in the name"},
      {"three lines", "frobnicate", 2, "unknown command 'frobnicate'; the commands are info, render"},
      {"-o took .png only", "render " + Q(pdf_) + " -o " + Q(dir_.File("outs/x.jpg")), 2,
       "-o takes a name ending in .png, .pnm, .pgm or .pam"},
      {"--pages not taken", "text " + Q(pdf_) + " --pages 2 --page 1", 2, "give --page or --pages, not both"},
  };
  tovtest::WriteFile(dir_.File("locked.pdf"), tovtest::EncryptPdf(tovtest::ReadFile(pdf_), "secret"));
  for (const Case& c : cases) {
    const tovtest::CliResult r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_EQ(Lines(r.err), 1) << c.args << " (once: " << c.once << ")\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_EQ(r.err.find("TOVERR"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("engine error"), std::string::npos) << r.err;
  }
  // Nothing was written by a refused render.
  EXPECT_TRUE(fs::is_empty(dir_.File("outs")));
}

TEST_F(CliEveryday, OutputOntoASymbolicLinkWritesTheFileItPointsTo) {
  fs::create_directory(dir_.File("real"));
  struct Case {
    const char* link;    // made in the fixture folder
    std::string target;  // what it points to
    std::string file;    // the file that must hold the output
  };
  const Case cases[] = {
      {"abs.png", dir_.File("real/abs.png"), dir_.File("real/abs.png")},
      {"rel.png", "real/rel.png", dir_.File("real/rel.png")},
      {"chain.png", "abs.png", dir_.File("real/abs.png")},
      // Dangling: the file it names is made.
      {"new.png", "real/new.png", dir_.File("real/new.png")},
  };
  tovtest::WriteFile(dir_.File("real/abs.png"), "an old picture");
  tovtest::WriteFile(dir_.File("real/rel.png"), "an old picture");
  for (const Case& c : cases) {
    fs::create_symlink(c.target, dir_.File(c.link));
    // Once the link was replaced by a file, and the file it named kept its old bytes.
    const tovtest::CliResult r = Run("render " + Q(pdf_) + " -o " + Q(dir_.File(c.link)));
    ASSERT_EQ(r.status, 0) << c.link << "\n" << r.err;
    EXPECT_TRUE(fs::is_symlink(dir_.File(c.link))) << c.link;
    int w = 0, h = 0;
    EXPECT_FALSE(ReadAnyPng(c.file, &w, &h).empty()) << c.link;
    EXPECT_EQ(w, 120) << c.link;
  }
  // No temporary file left beside the link or beside the file.
  for (const char* folder : {"", "real"})
    for (const auto& entry : fs::directory_iterator(dir_.File(folder)))
      EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  // A loop of links is refused, and stays as it was.
  fs::create_symlink("loop2.png", dir_.File("loop1.png"));
  fs::create_symlink("loop1.png", dir_.File("loop2.png"));
  const tovtest::CliResult r = Run("render " + Q(pdf_) + " -o " + Q(dir_.File("loop1.png")));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("loop"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir_.File("loop1.png")));
}

TEST_F(CliEveryday, PageSizesAsPdfinfoGivesThem) {
  const std::string pdfinfo = tovtest::RunCapture("pdfinfo " + Q(pdf_));
  const std::string all = tovtest::RunCapture("pdfinfo -f 1 -l 3 " + Q(pdf_));
  struct Case {
    const char* once;
    std::string args;
    std::vector<std::string> lines;  // lines of ours, in order
    std::vector<std::string> poppler;  // what pdfinfo's output holds for the same
  };
  const Case cases[] = {
      {"every page listed", "", {"Page size:      120 x 90 pts, rotated 0\n"}, {"Page size:       120 x 90 pts"}},
      {"sizes after the turn (150 x 200)",
       " --pages",
       {"Page 1:         120 x 90 pts, rotated 0\n", "Page 2:         100 x 140 pts, rotated 0\n",
        "Page 3:         200 x 150 pts, rotated 90\n"},
       {"Page    3 size:  200 x 150 pts", "Page    3 rot:   90"}},
      {"sizes after the turn", " --pages 3", {"Page 3:         200 x 150 pts, rotated 90\n"}, {}},
  };
  for (const Case& c : cases) {
    const tovtest::CliResult r = Run("info " + Q(pdf_) + c.args);
    ASSERT_EQ(r.status, 0) << c.args << r.err;
    size_t at = 0;
    for (const std::string& line : c.lines) {
      at = r.out.find(line, at);
      EXPECT_NE(at, std::string::npos) << c.args << ": " << line << " (once: " << c.once << ")\n" << r.out;
    }
    // Nothing but the pages asked for.
    size_t pageLines = 0;
    for (size_t p = r.out.find("\nPage "); p != std::string::npos; p = r.out.find("\nPage ", p + 1)) ++pageLines;
    EXPECT_EQ(pageLines, c.lines.size()) << r.out;
    for (const std::string& p : c.poppler)
      EXPECT_NE((c.args.empty() ? pdfinfo : all).find(p), std::string::npos) << p;
  }
}

TEST_F(CliEveryday, OpensAPdfUnderAnyName) {
  const std::string pdf = tovtest::ReadFile(pdf_);
  struct Case {
    const char* name;
    std::string bytes;
    int status;  // of info (once 1 for every name but *.pdf)
  };
  const Case cases[] = {
      {"SCAN.PDF", pdf, 0},
      {"Scan.Pdf", pdf, 0},
      {"scan", pdf, 0},
      {"scan.png", pdf, 0},
      {"notes.PDF", "a text that says %PDF- too late", 1},
  };
  for (const Case& c : cases) {
    tovtest::WriteFile(dir_.File(c.name), c.bytes);
    const tovtest::CliResult r = Run("info " + Q(dir_.File(c.name)));
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
    if (c.status != 0) {
      EXPECT_NE(r.err.find("cannot be opened as a PDF"), std::string::npos) << r.err;
      continue;
    }
    EXPECT_NE(r.out.find("Pages:          3\n"), std::string::npos) << c.name;
    // Drawn and read as the .pdf is.
    const tovtest::CliResult text = Run("text " + Q(dir_.File(c.name)) + " --page 1");
    EXPECT_EQ(text.out, Run("text " + Q(pdf_) + " --page 1").out) << c.name;
  }
}

TEST_F(CliEveryday, MarksWithoutAColourAreBlackOrYellow) {
  // The annotation's /C as mutool reads it from the file.
  const std::string script = dir_.File("c.js");
  tovtest::WriteFile(script,
                     "var a = new PDFDocument(scriptArgs[0]).loadPage(0).getAnnotations();\n"
                     "for (var i = 0; i < a.length; ++i) print(a[i].getType() + ' ' + a[i].getObject().get('C'));\n");
  struct Case {
    const char* kind;
    const char* color;  // --color, or ""
    const char* once;   // the /C the file got before
    const char* now;
  };
  const Case cases[] = {
      {"underline", "", "Underline []", "Underline [0 0 0]\n"},
      {"strikeout", "", "StrikeOut []", "StrikeOut [0 0 0]\n"},
      {"highlight", "", "Highlight [1 .8980392 0]", "Highlight [1 .8980392 0]\n"},
      {"underline", " --color 255,0,0", "Underline [1 0 0]", "Underline [1 0 0]\n"},
  };
  for (const Case& c : cases) {
    const std::string out = dir_.File(std::string(c.kind) + ".pdf");
    const tovtest::CliResult r = Run("mark " + Q(pdf_) + " --kind " + c.kind + " --from 10,66 --to 60,66" + c.color +
                                     " -o " + Q(out));
    ASSERT_EQ(r.status, 0) << c.kind << r.err;
    EXPECT_EQ(tovtest::RunCapture("mutool run " + Q(script) + " " + Q(out)), c.now) << c.kind << " (once: " << c.once
                                                                                    << ")";
  }
}

}  // namespace
