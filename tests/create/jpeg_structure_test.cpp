// SPDX-License-Identifier: AGPL-3.0-or-later
// The marker structure of JPEG files: sound files of every kind the writers
// make pass, and every file cut short or with a broken structure fails.
#include "create/jpeg_structure.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/pictures.h"

namespace {

using tov::create::JpegStructure;
using tov::create::ReadJpegStructure;

// Callers that want only the verdict leave out the second argument. The parsed fields then land in
// a throwaway structure, so the reader gets a real output object from here either way.
bool Read(const std::string& bytes, JpegStructure* out = nullptr) {
  JpegStructure ignored;
  return ReadJpegStructure(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                           out != nullptr ? out : &ignored);
}

// A segment: the marker, its length (counting itself) and its data.
std::string Segment(uint8_t marker, const std::string& data) {
  // The length covers its own two bytes and the data, but not the two marker bytes, and goes out
  // high byte first. The 9 data bytes of kFrame give 11, written as 00 0B.
  const size_t length = data.size() + 2;
  return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                     static_cast<char>(length & 0xFF)} +
         data;
}

const std::string kSoi = "\xFF\xD8";
const std::string kEoi = "\xFF\xD9";
// An 8 x 8 grey frame and a scan header of its one component.
const std::string kFrame = Segment(0xC0, std::string("\x08\x00\x08\x00\x08\x01\x01\x11\x00", 9));
// The explicit size is needed because the data holds zero bytes: a plain literal would end after
// the first two.
const std::string kScan = Segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));

TEST(JpegStructure, FilesOfEveryKindTheWritersMakePass) {
  tovtest::JpegSpec rgb;
  tovtest::JpegSpec progressive;
  progressive.progressive = true;
  tovtest::JpegSpec cmyk;
  cmyk.cmyk = true;
  cmyk.quadrants[0] = 0xFF000000;
  tovtest::JpegSpec exif;
  exif.exifOrientation = 6;
  const struct {
    const char* name;
    std::string bytes;
    int components;
    bool adobe;
    bool severalScans;
  } cases[] = {
      {"baseline RGB", tovtest::JpegBytes(rgb), 3, false, false},
      {"progressive", tovtest::JpegBytes(progressive), 3, false, true},
      {"Adobe CMYK", tovtest::JpegBytes(cmyk), 4, true, false},
      {"with Exif", tovtest::JpegBytes(exif), 3, false, false},
      {"one colour", tovtest::JpegBytes(20, 50, 0x00C000), 3, false, false},
      // Stuffed 0xFF00, a restart marker and fill bytes inside the scan.
      {"hand-made", kSoi + kFrame + kScan + std::string("\x12\xFF\x00\x34\xFF\xD0\x56\xFF\xFF", 9) + kEoi, 1, false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JpegStructure s;
    EXPECT_TRUE(Read(c.bytes, &s));
    EXPECT_EQ(s.components, c.components);
    EXPECT_EQ(s.adobe, c.adobe);
    // Only one scan against several is compared, so the number of scans the writer gives a
    // progressive file may change without breaking this.
    EXPECT_EQ(s.scans > 1, c.severalScans);
    // Bytes after the end of the image are left alone.
    EXPECT_TRUE(Read(c.bytes + "trailing garbage"));
  }
  // Width and height differ, so a reader that swapped them would be caught here.
  JpegStructure s;
  ASSERT_TRUE(Read(tovtest::JpegBytes(rgb), &s));
  EXPECT_EQ(s.width, 48);
  EXPECT_EQ(s.height, 32);
}

TEST(JpegStructure, EveryFileCutShortFails) {
  tovtest::JpegSpec progressive;
  progressive.progressive = true;
  for (const std::string& bytes : {tovtest::JpegBytes(tovtest::JpegSpec()), tovtest::JpegBytes(progressive)}) {
    // The cuts run from the empty file to one that lacks just its last byte. This needs writers
    // that put nothing after EOI, because bytes after it may be lost without harm.
    for (size_t cut = 0; cut < bytes.size(); ++cut) EXPECT_FALSE(Read(bytes.substr(0, cut))) << cut;
  }
}

TEST(JpegStructure, BrokenMarkerStructuresFail) {
  const std::string good = kSoi + kFrame + kScan + "\x12\x34" + kEoi;
  // The broken files below are built from these same parts. Proving the intact file first means
  // each failure comes from its own break and not from a bad part.
  ASSERT_TRUE(Read(good));
  // The lengths are wrong in different ways: FF F0 claims 65520 bytes, far past the end, and 00 01
  // is less than the length field itself. The short frame header names 3 components, which take 6
  // + 3 * 3 = 15 data bytes, but has 9.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"no SOI", kFrame + kScan + "\x12" + kEoi},
      {"a segment longer than the file", kSoi + std::string("\xFF\xE0\xFF\xF0", 4) + "JFIF" + kEoi},
      {"a length below 2", kSoi + std::string("\xFF\xE0\x00\x01", 4) + kFrame + kScan + "\x12" + kEoi},
      {"no marker after a segment", kSoi + kFrame + "x" + kScan + "\x12" + kEoi},
      {"a scan before the frame", kSoi + kScan + "\x12" + kFrame + kEoi},
      {"no scan", kSoi + kFrame + kEoi},
      {"two frames", kSoi + kFrame + kFrame + kScan + "\x12" + kEoi},
      {"a second SOI", kSoi + kFrame + kSoi + kScan + "\x12" + kEoi},
      {"a frame header too short for its components",
       kSoi + Segment(0xC0, std::string("\x08\x00\x08\x00\x08\x03\x01\x11\x00", 9)) + kScan + "\x12" + kEoi},
      {"no EOI", kSoi + kFrame + kScan + "\x12\x34"},
      {"zeros where EOI should be", kSoi + kFrame + kScan + "\x12" + std::string(8, '\0')},
  };
  for (const auto& c : cases) EXPECT_FALSE(Read(c.bytes)) << c.name;
  // The size claims 10 bytes that a null pointer cannot hold, so the reader has to refuse before
  // it touches the data or the output.
  EXPECT_FALSE(ReadJpegStructure(nullptr, 10, nullptr));
}

}  // namespace
