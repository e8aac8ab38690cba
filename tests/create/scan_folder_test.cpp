// SPDX-License-Identifier: AGPL-3.0-or-later
// Which entries of a folder the export takes, and in which order.
#include "create/scan_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "create/last_write_ms.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;
using tov::create::ImageEntries;
using tov::create::IsPictureCandidate;
using tov::create::ScanFolder;
using tovtest::TempDir;
using tovtest::WriteFile;

namespace {

// Writes a file and gives it a last-write time seconds after a fixed start.
void WriteAt(const std::string& path, int seconds) {
  WriteFile(path, "x");
  // Set once and shared by every call, so files given the same seconds get the same time and
  // others differ by exact amounts. Reading the clock on each call would add a drift. Starting a
  // day back keeps the small offsets used here in the past.
  static const fs::file_time_type start = fs::file_time_type::clock::now() - std::chrono::hours(24);
  // This has to follow the write, which itself sets the time to now.
  fs::last_write_time(path, start + std::chrono::seconds(seconds));
}

// Keeps the order of the entries, so one comparison checks both which files were taken and how
// they were sorted.
std::vector<std::string> Names(const ImageEntries& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e->name);
  return names;
}

// The dot is part of the mark and the whole path is searched: "/d.jpg/readme" is taken for its
// folder's name, while "/d/jpg" has no dot and "/d/a.jpe" stops short of ".jpeg".
TEST(IsPictureCandidate, LooksForTheMarksAnywhereInThePathWithCase) {
  struct Case {
    const char* path;
    bool taken;
  } cases[] = {
      {"/d/1.png", true},          {"/d/2.jpg", true},         {"/d/3.jpeg", true},
      {"/d/PHOTO.JPG", false},     {"/d/a.Png", false},        {"/d/a.gif", false},
      {"/d/notes.png.txt", true},  {"/d/x.jpgfile", true},     {"/d.jpg/readme", true},
      {"/d/jpg", false},           {"/d/a.jpe", false},        {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPictureCandidate(c.path), c.taken) << c.path;
}

TEST(ScanFolder, TakesMatchingDirectEntriesOldestFirst) {
  TempDir dir;
  WriteAt(dir.File("3.jpeg"), 30);
  WriteAt(dir.File("1.png"), 10);
  WriteAt(dir.File("2.jpg"), 20);
  // This file and readme.txt are older than the pictures taken, so if either slipped through it
  // would stand at the front of the list.
  WriteAt(dir.File("PHOTO.JPG"), 5);
  WriteAt(dir.File("notes.png.txt"), 40);
  WriteAt(dir.File("readme.txt"), 1);
  fs::create_directory(dir.File("sub.png"));  // a subfolder is no picture file
  WriteAt(dir.File("sub.png") + "/nested.png", 0);  // not a direct entry

  const ImageEntries entries = ScanFolder(dir.path());
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"1.png", "2.jpg", "3.jpeg", "notes.png.txt"}));
  // Stops the test on a wrong count, as the lines below index into the list.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0]->path, dir.File("1.png"));
  EXPECT_EQ(entries[0]->time, tov::create::LastWriteMs(dir.File("1.png")).value());
  // Seconds 20 and 10 share one start, so both times lose the same fraction of a millisecond and
  // the difference is exactly 10000.
  EXPECT_EQ(entries[1]->time - entries[0]->time, 10000);  // whole milliseconds
}

TEST(ScanFolder, TrailingSlashGivesTheSamePaths) {
  TempDir dir;
  WriteAt(dir.File("a.png"), 1);
  WriteAt(dir.File("b.jpg"), 2);
  const ImageEntries plain = ScanFolder(dir.path());
  const ImageEntries slashed = ScanFolder(dir.path() + "/");
  ASSERT_EQ(plain.size(), 2u);
  ASSERT_EQ(slashed.size(), 2u);
  for (size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(slashed[i]->path, plain[i]->path);
    EXPECT_EQ(slashed[i]->name, plain[i]->name);
  }
  EXPECT_EQ(slashed[0]->path, dir.path() + "/a.png");  // no doubled separator
}

// Neither file name has a mark; the ".jpg" in the folder's name lets both in. They still come by
// time, as "notes" would be first by name.
TEST(ScanFolder, AFolderWhosePathHasAMarkTakesEveryEntry) {
  TempDir dir;
  const std::string folder = dir.File("holiday.jpg");
  fs::create_directory(folder);
  WriteAt(folder + "/readme.txt", 1);
  WriteAt(folder + "/notes", 2);
  EXPECT_EQ(Names(ScanFolder(folder)), (std::vector<std::string>{"readme.txt", "notes"}));
}

TEST(ScanFolder, EqualTimesComeInPathOrder) {
  TempDir dir;
  // Written in neither path order nor its reverse, all at second 7. A folder is listed in no set
  // order, so without the path as tie-breaker the result could vary.
  for (const char* name : {"c.png", "a.png", "b.png"}) WriteAt(dir.File(name), 7);
  EXPECT_EQ(Names(ScanFolder(dir.path())), (std::vector<std::string>{"a.png", "b.png", "c.png"}));
}

// A missing folder, a plain file and an empty path all give an empty list, with no error for the
// caller to handle.
TEST(ScanFolder, AFolderThatCannotBeListedGivesNothing) {
  TempDir dir;
  WriteAt(dir.File("file.png"), 1);
  EXPECT_TRUE(ScanFolder(dir.File("missing")).empty());
  EXPECT_TRUE(ScanFolder(dir.File("file.png")).empty());  // a file, not a folder
  EXPECT_TRUE(ScanFolder("").empty());
}

// Every name here has a mark, so only the kind of entry can keep one out.
TEST(ScanFolder, EntriesThatAreNoRegularFileAreLeftOut) {
  TempDir dir;
  WriteAt(dir.File("a.png"), 1);
  // Listed, but none leads to a regular file.
  fs::create_symlink(dir.File("gone.png"), dir.File("dangling.png"));
  // A link to itself cannot be resolved; that failure must drop the entry and not end the scan.
  fs::create_symlink(dir.File("loop.png"), dir.File("loop.png"));
  fs::create_directory(dir.File("folder.png"));
  // Opening a pipe to read would block with no writer, so the scan has to tell its kind without
  // opening it.
  ASSERT_EQ(mkfifo(dir.File("pipe.png").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", dir.File("device.png"));
  // A link to a regular file is taken, under the link's own name.
  fs::create_symlink(dir.File("a.png"), dir.File("link.png"));
  EXPECT_EQ(Names(ScanFolder(dir.path())), (std::vector<std::string>{"a.png", "link.png"}));
}

// The input is in nanoseconds and is rounded towards the past, where plain integer division would
// round towards zero: -1 gives -1 and not 0, and -1000001 gives -2 and not -1.
TEST(LastWriteMs, WholeMillisecondsRoundDown) {
  EXPECT_EQ(tov::create::WholeMilliseconds(1999999), 1);
  EXPECT_EQ(tov::create::WholeMilliseconds(2000000), 2);
  EXPECT_EQ(tov::create::WholeMilliseconds(-1), -1);  // before 1970
  EXPECT_EQ(tov::create::WholeMilliseconds(-1000000), -1);
  EXPECT_EQ(tov::create::WholeMilliseconds(-1000001), -2);
  TempDir dir;
  // A missing path and a folder give different codes, so a caller can tell them apart.
  EXPECT_EQ(tov::create::LastWriteMs(dir.File("none")).status().code(), tov::engine::StatusCode::kNotFound);
  EXPECT_EQ(tov::create::LastWriteMs(dir.path()).status().code(), tov::engine::StatusCode::kNotRegularFile);
}

}  // namespace
