// SPDX-License-Identifier: AGPL-3.0-or-later
// Where a file's revisions end: the in-memory scan, and the same read from a
// file backwards in pieces (checked against the scan of the whole file).
#include "engine/revision_ends.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/support/files.h"

namespace {

using tov::engine::LastStartXrefIn;
using tov::engine::RevisionEndsIn;
using tov::engine::RevisionEndsOf;

std::vector<int64_t> Scan(const std::string& s, size_t max = 100) {
  return RevisionEndsIn(reinterpret_cast<const unsigned char*>(s.data()), s.size(), max);
}

TEST(RevisionEnds, MarksAfterAStartXrefEndRevisions) {
  struct Case {
    const char* bytes;
    std::vector<int64_t> ends;
  };
  const Case cases[] = {
      {"startxref\n12\n%%EOF\n", {19}},
      {"startxref\r\n12\r\n%%EOF\r\n", {22}},
      {"startxref 12 %%EOF", {18}},
      {"startxref\n12\n%%EOF\rX", {19}},
      {"startxref\n12\n%%EO", {}},           // torn mark
      {"stream data %%EOF\n", {}},           // no startxref before it
      {"startxref\n1\n%%EOF\nA startxref\n2\n%%EOF\n", {38, 18}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Scan(c.bytes), c.ends) << c.bytes;
  EXPECT_EQ(Scan("startxref\n1\n%%EOF\nstartxref\n2\n%%EOF\n", 1), std::vector<int64_t>{36});
  // "startxref" more than 64 bytes before the mark does not count.
  EXPECT_EQ(Scan("startxref\n1\n" + std::string(60, ' ') + "%%EOF"), std::vector<int64_t>{});
}

TEST(RevisionEnds, LastStartXrefNamesTheOffset) {
  struct Case {
    const char* bytes;
    int64_t offset;
  };
  const Case cases[] = {
      {"trailer\n<<>>\nstartxref\n1234\n%%EOF\n", 1234},
      {"startxref\n1\nstartxref\r\n 99\n", 99},
      {"startxref\n%%EOF", -1},
      {"nothing here", -1},
  };
  for (const Case& c : cases) {
    const std::string s = c.bytes;
    EXPECT_EQ(LastStartXrefIn(reinterpret_cast<const unsigned char*>(s.data()), s.size()), c.offset)
        << s;
  }
}

// A file of about a megabyte with marks in it, some across the boundaries
// of the 256 KB pieces it is read in (counted back from its end): reading
// backwards finds what the scan of the whole file finds.
TEST(RevisionEnds, ReadingAFileBackwardsFindsWhatTheWholeScanFinds) {
  std::mt19937 random(11);
  std::string bytes(1100000, ' ');
  for (char& c : bytes) c = static_cast<char>('a' + random() % 26);
  const std::string mark = "startxref\n123456\n%%EOF\n";
  const size_t piece = 256 * 1024;
  const size_t size = bytes.size();
  for (size_t at : {size_t{100}, size - piece - 10, size - 2 * piece - 20, size - 3 * piece - 5,
                    size - 3 * piece + 200, size_t{800000}, size - mark.size()})
    bytes.replace(at, mark.size(), mark);
  tovtest::TempDir dir;
  const std::string path = dir.File("big.pdf");
  tovtest::WriteFile(path, bytes);
  tov::platform::FileHandle file;
  ASSERT_TRUE(tov::platform::OpenExistingForReading(path.c_str(), &file));
  const int64_t length = static_cast<int64_t>(size);
  const std::vector<int64_t> all = Scan(bytes);
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(RevisionEndsOf(file, length, length + 1, 100), all);
  // Ends at or beyond `below` are left out; at most maxCount are given.
  EXPECT_EQ(RevisionEndsOf(file, length, all[0], 100),
            std::vector<int64_t>(all.begin() + 1, all.end()));
  EXPECT_EQ(RevisionEndsOf(file, length, length + 1, 2),
            std::vector<int64_t>(all.begin(), all.begin() + 2));
  tov::platform::CloseFile(&file);
}

}  // namespace
