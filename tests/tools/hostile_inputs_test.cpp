// SPDX-License-Identifier: AGPL-3.0-or-later
// The command-line host given files that are not regular files: it fails
// at once with a message (a PDF that is a named pipe, a device, a folder),
// or leaves them out of a pictures folder, and never waits on one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/bounded_child.h"
#include "tests/support/files.h"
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
  const std::string pipe = dir.File("pipe.pdf"), device = dir.File("device.pdf"), folder = dir.File("folder.pdf");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", device.c_str()), 0);
  fs::create_directory(folder);
  for (const std::string& path : {pipe, device, folder}) {
    for (const char* command : {"info", "text", "toc"}) {
      SCOPED_TRACE(std::string(command) + " " + path);
      const std::string err = dir.File("err.txt");
      const tovtest::ChildEnd end =
          tovtest::RunProgramBounded(TOVPDF_TEST_CLI, {command, path}, kLimit, "", err);
      EXPECT_TRUE(end.inTime) << "the command blocked";
      EXPECT_NE(end.status, 0);
      EXPECT_NE(tovtest::ReadFile(err).find(path), std::string::npos) << tovtest::ReadFile(err);
    }
  }
}

TEST(HostileInputs, Images2PdfLeavesOutWhatIsNoRegularFile) {
  TempDir dir;
  const std::string pictures = dir.File("pictures");
  fs::create_directory(pictures);
  tovtest::WritePng(pictures + "/a.png", 5, 5, 0xA03020);
  ASSERT_EQ(mkfifo((pictures + "/pipe.jpg").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", (pictures + "/device.jpg").c_str()), 0);
  ASSERT_EQ(symlink(dir.File("gone").c_str(), (pictures + "/dangling.jpg").c_str()), 0);
  const std::string out = dir.File("out.pdf");
  const tovtest::ChildEnd end =
      tovtest::RunProgramBounded(TOVPDF_TEST_CLI, {"images2pdf", pictures, out}, kLimit);
  EXPECT_TRUE(end.inTime) << "the command blocked";
  EXPECT_EQ(end.status, 0);
  EXPECT_TRUE(tovtest::FileExists(out));
}
#endif

}  // namespace
