// SPDX-License-Identifier: AGPL-3.0-or-later
// The command-line host given files that are not regular files that can be
// read (tests/support/hostile_entries.h): it fails at once with a message
// (a PDF that is a named pipe, a device, a folder, ...), or leaves them out
// of a pictures folder, and never waits on one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/bounded_child.h"
#include "tests/support/files.h"
#include "tests/support/hostile_entries.h"
#include "tests/support/oracles.h"
#include "tests/support/pictures.h"

namespace fs = std::filesystem;
using tovtest::TempDir;

namespace {

#ifdef TOVPDF_TEST_CLI
// A process start of the host, with the engine's fonts mapped in, under a
// sanitizer on a loaded machine: well above what a call that returns at
// once takes, far below a wait that never ends.
constexpr std::chrono::milliseconds kLimit(5000);

TEST(HostileInputs, ACommandOnAPdfThatIsNoRegularFileFailsAtOnce) {
  TempDir dir;
  for (const tovtest::HostileEntry& h : tovtest::HostileEntries()) {
    if (!tovtest::AppliesHere(h)) continue;
    const std::string path = dir.File(std::string(h.name) + ".pdf");
    ASSERT_TRUE(h.make(path, dir)) << h.name;
    for (const char* command : {"info", "text", "toc"}) {
      SCOPED_TRACE(std::string(command) + " " + path);
      const std::string err = dir.File("err.txt");
      const tovtest::ChildEnd end =
          tovtest::RunProgramBounded(TOVPDF_TEST_CLI, {command, path}, kLimit, "", err);
      EXPECT_TRUE(end.inTime) << "the command blocked";
      EXPECT_EQ(end.status, 1) << "not the exit status of a failed command";
      EXPECT_NE(tovtest::ReadFile(err).find(path), std::string::npos) << tovtest::ReadFile(err);
    }
  }
}

TEST(HostileInputs, Images2PdfLeavesOutWhatIsNoRegularFile) {
  TempDir dir;
  const std::string pictures = dir.File("pictures");
  fs::create_directory(pictures);
  const std::string good = pictures + "/a.png";
  tovtest::WritePng(good, 5, 5, 0xA03020);
  std::vector<std::string> hostile;
  for (const tovtest::HostileEntry& h : tovtest::HostileEntries()) {
    if (!tovtest::AppliesHere(h)) continue;
    hostile.push_back(pictures + "/" + h.name + ".jpg");
    ASSERT_TRUE(h.make(hostile.back(), dir)) << h.name;
  }
  // The folder: the one good picture makes the one page, every other entry
  // is named among those skipped.
  const std::string out = dir.File("out.pdf"), log = dir.File("log.txt");
  tovtest::ChildEnd end = tovtest::RunProgramBounded(TOVPDF_TEST_CLI, {"images2pdf", pictures, out}, kLimit, log);
  EXPECT_TRUE(end.inTime) << "the command blocked";
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(tovtest::RunCapture("pdfinfo " + tovtest::ShellQuote(out) + " | awk '/^Pages:/ { print $2 }'"), "1\n");
  for (const std::string& path : hostile)
    EXPECT_NE(tovtest::ReadFile(log).find(path + " ("), std::string::npos) << path << "\n" << tovtest::ReadFile(log);

  // Each one named after a good picture: refused at once with a message
  // that names it, nothing written.
  for (const std::string& path : hostile) {
    SCOPED_TRACE(path);
    const std::string listed = dir.File("listed.pdf"), err = dir.File("err.txt");
    end = tovtest::RunProgramBounded(TOVPDF_TEST_CLI, {"images2pdf", good, path, "-o", listed}, kLimit, "", err);
    EXPECT_TRUE(end.inTime) << "the command blocked";
    // An unreadable file is a regular file: the module gives it no page.
    if (path.find("/unreadable.") != std::string::npos) {
      EXPECT_EQ(end.status, 0);
      continue;
    }
    EXPECT_EQ(end.status, 1);
    EXPECT_FALSE(tovtest::FileExists(listed));
    EXPECT_NE(tovtest::ReadFile(err).find(path.substr(pictures.size() + 1)), std::string::npos)
        << tovtest::ReadFile(err);
  }
}
#endif

}  // namespace
