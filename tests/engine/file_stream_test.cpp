// SPDX-License-Identifier: AGPL-3.0-or-later
// The module's buffered file streams: every read after any seek gives the
// file's bytes, a growing file is seen to grow, and the two kinds of stream
// own or leave their file as they say.
#include "engine/file_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "tests/support/files.h"

namespace {

using tov::engine::NewFileStreamOver;
using tov::engine::OpenFileStream;

class FileStream : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    ASSERT_NE(ctx_, nullptr);
    std::mt19937 random(7);
    bytes_.resize(100000);
    for (char& c : bytes_) c = static_cast<char>(random());
    path_ = dir_.File("data.bin");
    tovtest::WriteFile(path_, bytes_);
  }
  void TearDown() override { fz_drop_context(ctx_); }

  fz_stream* Open(const std::string& path) {
    fz_stream* volatile stm = nullptr;
    fz_try(ctx_) { stm = OpenFileStream(ctx_, path.c_str()); }
    fz_catch(ctx_) { stm = nullptr; }
    return stm;
  }
  // Seeks, then reads n bytes; "!" when the engine raised an error.
  std::string SeekRead(fz_stream* stm, int64_t offset, int whence, size_t n) {
    std::string out(n, '\0');
    volatile size_t got = 0;
    volatile bool failed = false;
    fz_try(ctx_) {
      fz_seek(ctx_, stm, offset, whence);
      got = fz_read(ctx_, stm, reinterpret_cast<unsigned char*>(&out[0]), n);
    }
    fz_catch(ctx_) { failed = true; }
    if (failed) return "!";
    out.resize(got);
    return out;
  }
  int64_t Tell(fz_stream* stm) { return fz_tell(ctx_, stm); }
  fz_stream* OpenView(int64_t length, bool header) {
    fz_stream* volatile stm = nullptr;
    fz_try(ctx_) { stm = OpenFileStream(ctx_, path_.c_str(), length, header); }
    fz_catch(ctx_) { stm = nullptr; }
    return stm;
  }

  fz_context* ctx_ = nullptr;
  tovtest::TempDir dir_;
  std::string path_;
  std::string bytes_;
};

TEST_F(FileStream, ReadsAfterEverySeekGiveTheFilesBytes) {
  fz_stream* stm = Open(path_);
  ASSERT_NE(stm, nullptr);
  const int64_t size = static_cast<int64_t>(bytes_.size());
  struct Step {
    int64_t offset;
    int whence;
    size_t n;
    int64_t expectedStart;  // the position after the seek
  } steps[] = {
      {0, SEEK_SET, 256, 0},             // the first read fills the buffer
      {100, SEEK_SET, 256, 100},         // back inside the buffer
      {32768 - 10, SEEK_SET, 40, 32758},  // across the buffer's end
      {5, SEEK_SET, 10, 5},              // far back: read again
      {300, SEEK_CUR, 50, 315},          // relative: 15 + 300
      {-20, SEEK_CUR, 20, 345},          // relative, backwards
      {70000, SEEK_SET, 40000, 70000},   // a read longer than the rest of the file
      {-256, SEEK_END, 256, size - 256},
      {0, SEEK_END, 10, size},           // at the end: nothing
      {size + 50, SEEK_SET, 10, size + 50},  // beyond it: nothing, no error
      {64, SEEK_SET, 64, 64},            // and back again after the end
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.offset);
    const std::string got = SeekRead(stm, s.offset, s.whence, s.n);
    const size_t start = static_cast<size_t>(std::min(s.expectedStart, size));
    EXPECT_EQ(got, bytes_.substr(start, s.n));
    EXPECT_EQ(Tell(stm), s.expectedStart + static_cast<int64_t>(got.size()));
  }
  EXPECT_EQ(SeekRead(stm, -1, SEEK_SET, 1), "!");  // before the start
  EXPECT_EQ(SeekRead(stm, -size - 1, SEEK_END, 1), "!");
  fz_drop_stream(ctx_, stm);
}

TEST_F(FileStream, AFileThatGrowsIsReadToItsNewEnd) {
  fz_stream* stm = Open(path_);
  ASSERT_NE(stm, nullptr);
  const int64_t size = static_cast<int64_t>(bytes_.size());
  // Read up to the end, so that the buffer ends where the file did.
  EXPECT_EQ(SeekRead(stm, size - 100, SEEK_SET, 200), bytes_.substr(bytes_.size() - 100));
  const std::string more = "\nappended by a save\n";
  {
    FILE* f = std::fopen(path_.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::fwrite(more.data(), 1, more.size(), f);
    std::fclose(f);
  }
  EXPECT_EQ(SeekRead(stm, size - 4, SEEK_SET, 100), bytes_.substr(bytes_.size() - 4) + more);
  EXPECT_EQ(SeekRead(stm, -static_cast<int64_t>(more.size()), SEEK_END, 100), more);
  fz_drop_stream(ctx_, stm);
}

TEST_F(FileStream, OwningAndBorrowingStreams) {
  EXPECT_EQ(Open(dir_.File("missing.bin")), nullptr);
  EXPECT_EQ(Open(dir_.path()), nullptr);  // a folder is no file to read
  EXPECT_EQ(Open(""), nullptr);

  tov::platform::FileHandle file;
  ASSERT_TRUE(tov::platform::OpenExistingForReading(path_.c_str(), &file));
  fz_stream* volatile stm = nullptr;
  fz_try(ctx_) { stm = NewFileStreamOver(ctx_, file); }
  fz_catch(ctx_) {}
  ASSERT_NE(stm, nullptr);
  EXPECT_EQ(SeekRead(stm, 1000, SEEK_SET, 8), bytes_.substr(1000, 8));
  fz_drop_stream(ctx_, stm);
  // The file is still open: the stream only borrowed it.
  char byte = 0;
  EXPECT_EQ(tov::platform::ReadAt(file, 3, &byte, 1), 1);
  EXPECT_EQ(byte, bytes_[3]);
  EXPECT_EQ(tov::platform::FileSizeOf(file), static_cast<int64_t>(bytes_.size()));
  EXPECT_TRUE(tov::platform::CloseFile(&file));
}

// A view of the file's first bytes (a revision) and a view with the header
// the engine insists on: reads, seeks from the end and the stream's length
// all see just that, and nothing else of the file differs.
TEST_F(FileStream, ViewsShowAPrefixAndAHeader) {
  struct Case {
    int64_t length;
    bool header;
  };
  for (const Case c : {Case{-1, false}, Case{40000, false}, Case{3, true}, Case{-1, true},
                       Case{0, false}, Case{70000, true}}) {
    SCOPED_TRACE(std::to_string(c.length) + (c.header ? " with header" : ""));
    std::string shown = c.length < 0 ? bytes_ : bytes_.substr(0, static_cast<size_t>(c.length));
    if (c.header)
      for (size_t i = 0; i < 5 && i < shown.size(); ++i) shown[i] = "%PDF-"[i];
    fz_stream* stm = OpenView(c.length, c.header);
    ASSERT_NE(stm, nullptr);
    EXPECT_EQ(tov::engine::LengthOfStream(stm), static_cast<int64_t>(shown.size()));
    EXPECT_EQ(SeekRead(stm, 0, SEEK_SET, shown.size() + 10), shown);
    EXPECT_EQ(SeekRead(stm, -2, SEEK_END, 10), shown.size() >= 2 ? shown.substr(shown.size() - 2) : "!");
    EXPECT_EQ(SeekRead(stm, 2, SEEK_SET, 6), shown.substr(std::min<size_t>(2, shown.size()), 6));
    fz_drop_stream(ctx_, stm);
  }
}

}  // namespace
