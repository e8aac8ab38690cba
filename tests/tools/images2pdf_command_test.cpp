// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf images2pdf as a process: pictures under the names cameras and
// scanners give them, a list of files in its own order, --order and --dpi,
// every skipped file named, and a full disk called a full disk. Each case
// says how the command once behaved; the pages are read back by pdfinfo.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/oracles.h"
#include "tests/support/pictures.h"
#include "tests/tools/cli_run.h"

namespace {

namespace fs = std::filesystem;

std::string Q(const std::string& s) { return "'" + s + "'"; }

// Each page's size as pdfinfo gives it ("W x H").
std::vector<std::string> PageSizes(const std::string& pdf) {
  const std::string out = tovtest::RunCapture("pdfinfo -f 1 -l 9999 " + Q(pdf) + " 2>/dev/null");
  std::vector<std::string> sizes;
  const std::regex size("Page +[0-9]+ size: +([0-9.]+ x [0-9.]+) pts");
  for (std::sregex_iterator it(out.begin(), out.end(), size), end; it != end; ++it) sizes.push_back((*it)[1]);
  return sizes;
}

class Images2Pdf : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef TOVPDF_TEST_CLI
    GTEST_SKIP() << "the command-line host is not built";
#else
    pics_ = dir_.File("pics");
    fs::create_directory(pics_);
    // Sizes tell the pictures apart on the pages: written oldest first
    // in the order c, a, b.
    tovtest::WriteJpeg(pics_ + "/IMG_0002.JPG", 20, 10, 0xFF0000);
    tovtest::WritePng(pics_ + "/Scan.Png", 30, 10, 0x00FF00);
    tovtest::WriteJpeg(pics_ + "/cover.jpeg", 40, 10, 0x0000FF);
    tovtest::WriteFile(pics_ + "/notes.txt", "not a picture");
    tovtest::WriteFile(pics_ + "/broken.png", "not a PNG either");
    SetTime("cover.jpeg", 1);
    SetTime("IMG_0002.JPG", 2);
    SetTime("Scan.Png", 3);
    SetTime("broken.png", 4);
#endif
  }
  void SetTime(const std::string& name, int seconds) {
    static const fs::file_time_type start = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(pics_ + "/" + name, start + std::chrono::seconds(seconds));
  }

  tovtest::TempDir dir_;
  std::string pics_;
};

TEST_F(Images2Pdf, TakesPicturesByAnyCaseInTheOrderAsked) {
  // A pipe and a link to nothing under picture names: skipped, named, and
  // the run does not wait on the pipe.
  ASSERT_EQ(mkfifo((pics_ + "/pipe.png").c_str(), 0600), 0);
  fs::create_symlink("gone.jpg", pics_ + "/dangling.jpg");
  struct Case {
    const char* once;
    std::string args;                  // before -o
    std::vector<std::string> sizes;    // of the pages, in order
    std::vector<std::string> lines;    // in what it prints, in order
  };
  const std::string P = Q(pics_);
  const Case cases[] = {
      {"IMG_0002.JPG and Scan.Png skipped (upper case); one page", P,
       {"40 x 10", "20 x 10", "30 x 10"},
       {"page 1: " + pics_ + "/cover.jpeg (40 x 10 pt)", "page 2: " + pics_ + "/IMG_0002.JPG (20 x 10 pt)",
        "page 3: " + pics_ + "/Scan.Png (30 x 10 pt)", "skipped " + pics_ + "/broken.png: not readable",
        "wrote ", "skipped 3 entries of the folder: ", "dangling.jpg (a link to nothing)",
        "notes.txt (not a .png, .jpg or .jpeg name)", "pipe.png (not a regular file)"}},
      {"no --order", P + " --order name", {"20 x 10", "30 x 10", "40 x 10"}, {"page 1: " + pics_ + "/IMG_0002.JPG"}},
      {"only a folder", Q(pics_ + "/Scan.Png") + " " + Q(pics_ + "/IMG_0002.JPG") + " " + P,
       {"30 x 10", "20 x 10", "40 x 10", "20 x 10", "30 x 10"}, {"page 5: " + pics_ + "/Scan.Png"}},
      {"no --dpi (one pixel, one point)", Q(pics_ + "/Scan.Png") + " --dpi", {"22.5 x 7.5"}, {"(22.5 x 7.5 pt)"}},
  };
  for (const Case& c : cases) {
    const std::string out = dir_.File("out.pdf");
    fs::remove(out);
    const tovtest::CliResult r = tovtest::RunCli(dir_, "images2pdf " + c.args + " -o " + Q(out));
    ASSERT_EQ(r.status, 0) << c.args << "\n" << r.err;
    EXPECT_EQ(PageSizes(out), c.sizes) << c.args << " (once: " << c.once << ")";
    size_t at = 0;
    for (const std::string& line : c.lines) {
      at = r.out.find(line, at);
      ASSERT_NE(at, std::string::npos) << c.args << ": " << line << "\n" << r.out;
    }
    EXPECT_EQ(r.out.find(": ?"), std::string::npos) << r.out;  // once "page N: ?" after a skipped file
  }
}

TEST_F(Images2Pdf, FailuresSayWhatWentWrongAndWriteNothing) {
  const std::string out = dir_.File("out.pdf");
  tovtest::WriteFile(out, "an existing output");
  fs::create_directory(dir_.File("empty"));
  struct Case {
    const char* once;
    std::string args;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {"a folder only", Q(pics_ + "/broken.png") + " -o " + Q(out), 1,
       "none of the 1 picture file could be read as a picture: nothing written (" + pics_ + "/broken.png)"},
      {"a folder only", Q(pics_ + "/nothing.jpg") + " -o " + Q(out), 1, pics_ + "/nothing.jpg: no such folder or file"},
      {"\"with case\"", Q(dir_.File("empty")) + " " + Q(out), 1, "no picture in " + dir_.File("empty")},
      {"no --order", Q(pics_) + " --order size -o " + Q(out), 2, "--order takes name or time, not 'size'"},
      {"OUT or -o", Q(pics_), 2, "name the PDF to write"},
  };
  for (const Case& c : cases) {
    const tovtest::CliResult r = tovtest::RunCli(dir_, "images2pdf " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << " (once: " << c.once << ")\n" << r.err;
    EXPECT_EQ(tovtest::ReadFile(out), "an existing output") << c.args;
  }
}

TEST_F(Images2Pdf, AFullDiskIsCalledAFullDisk) {
  // A small file system of its own, filled up, in a mount namespace.
  const std::string disk = dir_.File("disk");
  fs::create_directory(disk);
  int status = 0;
  tovtest::RunCapture("unshare -rm true 2>/dev/null", &status);
  if (status != 0) GTEST_SKIP() << "no mount namespace here";
#ifdef TOVPDF_TEST_CLI
  const std::string script = "mount -t tmpfs -o size=64k tmpfs " + Q(disk) + " && " +
                             "printf old > " + Q(disk + "/out.pdf") + " && " +
                             "(dd if=/dev/zero of=" + Q(disk + "/filler") + " bs=4k 2>/dev/null; true) && " +
                             Q(TOVPDF_TEST_CLI) + " images2pdf " + Q(pics_) + " -o " + Q(disk + "/out.pdf") +
                             " 2>&1; echo status=$?; cat " + Q(disk + "/out.pdf") + "; echo; ls -a " + Q(disk);
  const std::string said = tovtest::RunCapture("unshare -rm sh -c " + Q(std::regex_replace(script, std::regex("'"), "'\\''")));
  // Once: "none of the 4 picture files could be read as a picture".
  EXPECT_NE(said.find("cannot write " + disk + "/out.pdf: the disk is full; nothing written"), std::string::npos)
      << said;
  EXPECT_NE(said.find("status=1\nold\n"), std::string::npos) << said;
  EXPECT_EQ(said.find("\n.out.pdf"), std::string::npos) << said;  // no temporary file left
#endif
}

}  // namespace
