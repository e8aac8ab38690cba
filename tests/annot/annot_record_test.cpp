// SPDX-License-Identifier: AGPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "annot/annot_record.h"

namespace {

// Tests the flat word format of annotation records: its sizes, its writer, its validator and its
// payload cursor. A record is six leading words (tag, length in words, item count, colour bytes,
// colour count, truncated width), then the payload, then the tag again. WriteRecord fills the
// envelope and hands a bounded writer to a callback for the payload; ValidateRecord checks a
// buffer and sets up the view through which it is read. Buffers are filled with this byte
// beforehand, so a write outside the permitted range shows up as a changed byte.
constexpr uint8_t kUntouched = 0xCD;

RecordEnvelope InkEnvelope() {
  RecordEnvelope e{};
  e.tag = kInkRecordTag;
  e.itemCount = 1;
  e.colour[0] = 1.0f;
  e.colour[1] = 0.5f;
  e.colour[2] = 0.0f;
  e.colour[3] = 0.25f;
  e.colourCount = 3;
  e.width = 2.5f;
  return e;
}

// The payload of one ink stroke of n points: header, then x, y.
auto StrokePayload(uint32_t n) {
  return [n](RecordWordWriter& w) {
    w.Put(kInkStrokeMarker | n);
    for (uint32_t k = 0; k < n; ++k) {
      w.PutFloat(static_cast<float>(k));
      w.PutFloat(static_cast<float>(k) + 0.5f);
    }
  };
}

// Copies the bytes instead of casting the pointer, which keeps to the aliasing rules. The index
// counts words, so i = 6 reads bytes 24 to 27. The caller keeps i inside the buffer.
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t i) {
  uint32_t w;
  std::memcpy(&w, bytes.data() + 4 * i, 4);
  return w;
}

TEST(AnnotRecord, TagsReadAsTextInMemory) {
  uint8_t bytes[4];
  std::memcpy(bytes, &kInkRecordTag, 4);
  // The expected order holds on a little-endian machine, where the lowest byte of the word comes
  // first in memory.
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0x61, 0x6B, 0x6E, 0x69}));
  std::memcpy(bytes, &kStextRecordTag, 4);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0x74, 0x78, 0x74, 0x73}));
}

TEST(AnnotRecord, SizeRulesOfTheWriter) {
  // One stroke of 10 points: 7 envelope words + 1 + 20 payload words = 112 bytes.
  const RecordEnvelope e = InkEnvelope();
  // A null buffer asks for the size only: (7 + 21) * 4 = 112.
  EXPECT_EQ(WriteRecord(nullptr, 0, e, 21, StrokePayload(10)), 112);

  // Eight bytes more than the record needs, so that an overrun lands in bytes the test can
  // inspect.
  std::vector<uint8_t> buffer(120, kUntouched);
  uint32_t* words = reinterpret_cast<uint32_t*>(buffer.data());
  // With a real pointer a capacity of 0 is a refusal and not a size query. 111 is one byte short.
  // The capacity has to be checked before the first write, since not even the leading words may
  // appear in the buffer.
  for (uint32_t capacity : {0u, 4u, 111u}) {
    EXPECT_EQ(WriteRecord(words, capacity, e, 21, StrokePayload(10)), -1) << capacity;
    for (uint8_t b : buffer) ASSERT_EQ(b, kUntouched) << "written with capacity " << capacity;
  }

  EXPECT_EQ(WriteRecord(words, 112, e, 21, StrokePayload(10)), 112);
  EXPECT_EQ(WordAt(buffer, 0), kInkRecordTag);
  // The length counts both tags: 112 / 4 = 28.
  EXPECT_EQ(WordAt(buffer, 1), 28u);
  EXPECT_EQ(WordAt(buffer, 2), 1u);
  EXPECT_EQ(WordAt(buffer, 4), 3u);
  EXPECT_EQ(WordAt(buffer, 5), 2u);  // 2.5 truncated
  // A stroke header has the marker in its top 12 bits and the point count in the low 20.
  EXPECT_EQ(WordAt(buffer, 6) >> 20, 0xFEFu);
  EXPECT_EQ(WordAt(buffer, 6) & 0xFFFFFu, 10u);
  float x9;
  // The first x is word 7 and a point takes two words, so the x of point 9 is word 7 + 18 = 25.
  std::memcpy(&x9, buffer.data() + 4 * (7 + 18), 4);
  EXPECT_EQ(x9, 9.0f);
  EXPECT_EQ(WordAt(buffer, 27), kInkRecordTag);
  for (size_t i = 112; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], kUntouched) << i;

  // A larger capacity changes nothing.
  EXPECT_EQ(WriteRecord(words, 1000, e, 21, StrokePayload(10)), 112);
}

TEST(AnnotRecord, ColourAndWidthWords) {
  const struct {
    float colour[4];
    float width;
    uint8_t bytes[4];
    uint32_t widthWord;
  } cases[] = {
      // All four stored components are written, also the one beyond the count.
      {{1.0f, 0.5f, 0.0f, 0.25f}, 2.5f, {255, 127, 0, 63}, 2},
      {{229 / 255.0f, 1.0f / 255.0f, 0.999f, 1.0f}, 0.9f, {229, 1, 254, 255}, 0},
      // Out of range: truncated, low 8 bits kept (-127 -> 0x81, 382 -> 0x7E).
      {{-0.5f, 1.5f, 0.0f, 0.0f}, -1.7f, {0x81, 0x7E, 0, 0}, 0xFFFFFFFFu},
      // No int32 value: the processor's indefinite value 0x80000000.
      {{std::nanf(""), 0, 0, 0}, 3.0e9f, {0, 0, 0, 0}, 0x80000000u},
  };
  for (const auto& c : cases) {
    RecordEnvelope e{};
    e.tag = kStextRecordTag;
    std::memcpy(e.colour, c.colour, sizeof e.colour);
    e.width = c.width;
    // Components are scaled by 255 and truncated, not rounded: 0.5 gives 127.5 and so 127, and
    // 0.999 gives 254.7 and so 254.
    const uint32_t word = PackColourBytes(e.colour);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(ColourByte(word, k), c.bytes[k]) << "byte " << k;

    // Seven envelope words and five of payload make 12 words, or 48 bytes. The callback writes
    // nothing, as only the envelope matters here.
    std::vector<uint8_t> buffer(48, kUntouched);
    ASSERT_EQ(WriteRecord(reinterpret_cast<uint32_t*>(buffer.data()), 48, e, 5,
                          [](RecordWordWriter&) {}),
              48);
    // The colour is word 3, bytes 12 to 15, with component 0 at the lowest address.
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 12, buffer.begin() + 16),
              std::vector<uint8_t>(c.bytes, c.bytes + 4));
    EXPECT_EQ(WordAt(buffer, 5), c.widthWord);
  }
}

TEST(AnnotRecord, PayloadWriterStaysInsideItsRoom) {
  RecordEnvelope e = InkEnvelope();
  std::vector<uint8_t> buffer(64, kUntouched);
  uint32_t* words = reinterpret_cast<uint32_t*>(buffer.data());
  // Writes 5 words into a room of 2: the rest are dropped, the tag survives.
  EXPECT_EQ(WriteRecord(words, 36, e, 2, [](RecordWordWriter& w) {
              // A room of 2 makes a record of 9 words, with the payload in words 6 and 7 and the
              // closing tag in word 8. A third Put that was not dropped would land where the tag
              // belongs.
              for (uint32_t i = 0; i < 5; ++i) w.Put(0x1000 + i);
              EXPECT_EQ(w.Written(), 2u);
            }),
            36);
  EXPECT_EQ(WordAt(buffer, 6), 0x1000u);
  EXPECT_EQ(WordAt(buffer, 7), 0x1001u);
  EXPECT_EQ(WordAt(buffer, 8), kInkRecordTag);
  EXPECT_EQ(buffer[36], kUntouched);
  // Writes 1 word into a room of 3: the words left are zeroed.
  EXPECT_EQ(WriteRecord(words, 40, e, 3, [](RecordWordWriter& w) { w.Put(7); }), 40);
  EXPECT_EQ(WordAt(buffer, 6), 7u);
  EXPECT_EQ(WordAt(buffer, 7), 0u);
  EXPECT_EQ(WordAt(buffer, 8), 0u);
  EXPECT_EQ(WordAt(buffer, 9), kInkRecordTag);
}

TEST(AnnotRecord, SizesBeyondInt32AreRefused) {
  // 2147483647 / 4 is 536870911 words, less 7 for the envelope. The full record is then 2147483644
  // bytes, the largest multiple of 4 an int32 holds; one word more makes 2^31.
  const uint64_t maxPayload = std::numeric_limits<int32_t>::max() / 4 - 7;
  EXPECT_EQ(RecordSizeBytes(0), 28);
  EXPECT_EQ(RecordSizeBytes(maxPayload), static_cast<int32_t>((maxPayload + 7) * 4));
  EXPECT_EQ(RecordSizeBytes(maxPayload + 1), -1);
  // Adding 7 to this value in 64 bits wraps round to 6, which would pass for a tiny record, so the
  // limit must be tested before the sum is formed.
  EXPECT_EQ(RecordSizeBytes(std::numeric_limits<uint64_t>::max()), -1);
  EXPECT_EQ(WriteRecord(nullptr, 0, InkEnvelope(), maxPayload + 1, [](RecordWordWriter&) {}), -1);
}

// A record of `words` words with tag at both ends and length word `length`.
std::vector<uint32_t> Record(uint32_t tag, uint32_t words, uint32_t length) {
  // The word count must be at least 1, as the first and last words are written without a check.
  // With a count of 2 the closing tag replaces the length.
  std::vector<uint32_t> r(words, 0);
  r[0] = tag;
  if (words > 1) r[1] = length;
  r[words - 1] = tag;
  return r;
}

// A valid record has a known tag, at least its kind's minimum length, a length that fits the
// buffer, and the tag again at word length - 1, wherever the buffer ends. So 29 bytes are enough
// for a record of 7 words, which needs 28. For lengths near 2^30 the comparison must not be made
// in 32-bit bytes: 0x40000000 * 4 would wrap to 0 and seem to fit.
TEST(AnnotRecord, ValidatorCases) {
  const struct {
    const char* name;
    std::vector<uint32_t> record;
    int64_t size;  // -2: the record's own size in bytes
    bool valid;
  } cases[] = {
      {"smallest ink record", Record(kInkRecordTag, 7, 7), -2, true},
      {"text-markup record", Record(kStextRecordTag, 12, 12), -2, true},
      {"shorter length, word L-1 not the tag", Record(kInkRecordTag, 9, 7), -2, false},
      {"shorter length inside a longer buffer",
       [] { auto r = Record(kInkRecordTag, 9, 7); r[6] = kInkRecordTag; return r; }(), -2, true},
      {"size not a multiple of 4, fits",
       [] { auto r = Record(kInkRecordTag, 8, 7); r[6] = kInkRecordTag; return r; }(), 29, true},
      {"last word not the tag", [] { auto r = Record(kInkRecordTag, 8, 8); r[7] = 0; return r; }(),
       -2, false},
      {"length larger than the buffer", Record(kInkRecordTag, 8, 9), -2, false},
      {"length word near 2^30 (32-bit bytes would wrap to 8)", Record(kInkRecordTag, 8, 0x40000002u),
       -2, false},
      {"length word 2^30", Record(kInkRecordTag, 8, 0x40000000u), -2, false},
      {"length word all ones", Record(kInkRecordTag, 8, 0xFFFFFFFFu), -2, false},
      {"ink record shorter than 7 words", Record(kInkRecordTag, 6, 6), -2, false},
      {"text-markup record shorter than 12 words", Record(kStextRecordTag, 11, 11), -2, false},
      {"text-markup record of an ink record's length", Record(kStextRecordTag, 7, 7), -2, false},
      {"length 0", Record(kInkRecordTag, 8, 0), -2, false},
      {"unknown tag", Record(0x12345678u, 12, 12), -2, false},
      {"size below 8 bytes", Record(kInkRecordTag, 7, 7), 7, false},
      {"negative size", Record(kInkRecordTag, 7, 7), -1, false},
      {"size beyond int32", Record(kInkRecordTag, 7, 7), int64_t{1} << 32, false},
  };
  for (const auto& c : cases) {
    // The marker is -2 because -1 is itself one of the sizes under test.
    const int64_t size = c.size == -2 ? static_cast<int64_t>(c.record.size() * 4) : c.size;
    RecordView view;
    EXPECT_EQ(ValidateRecord(c.record.data(), size, &view), c.valid) << c.name;
    // The view is looked at only after success; the test expects nothing of it after a refusal.
    if (c.valid) {
      EXPECT_EQ(view.Tag(), c.record[0]) << c.name;
      EXPECT_EQ(view.LengthWords(), c.record[1]) << c.name;
    }
  }
  RecordView view;
  const auto ink = Record(kInkRecordTag, 7, 7);
  EXPECT_FALSE(ValidateRecord(nullptr, 28, &view));
  EXPECT_FALSE(ValidateRecord(ink.data(), 28, nullptr));
  // The form with a tag also demands that kind, so a sound ink record fails when text markup is
  // asked for.
  EXPECT_TRUE(ValidateRecord(ink.data(), 28, kInkRecordTag, &view));
  EXPECT_FALSE(ValidateRecord(ink.data(), 28, kStextRecordTag, &view));
}

TEST(AnnotRecord, ReadsAnUnalignedBuffer) {
  const auto record = Record(kStextRecordTag, 12, 12);
  std::vector<uint8_t> bytes(48 + 1);
  // Starting at offset 1 puts the words at addresses that are not multiples of 4, so the validator
  // and the view have to copy words out rather than dereference a word pointer.
  std::memcpy(bytes.data() + 1, record.data(), 48);
  RecordView view;
  ASSERT_TRUE(ValidateRecord(bytes.data() + 1, 48, kStextRecordTag, &view));
  EXPECT_EQ(view.Word(11), kStextRecordTag);
}

TEST(AnnotRecord, WrittenRecordReadsBack) {
  const RecordEnvelope e = InkEnvelope();
  std::vector<uint32_t> buffer(28);
  ASSERT_EQ(WriteRecord(buffer.data(), 112, e, 21, StrokePayload(10)), 112);
  RecordView view;
  ASSERT_TRUE(ValidateRecord(buffer.data(), 112, kInkRecordTag, &view));
  EXPECT_EQ(view.ItemCount(), 1u);
  EXPECT_EQ(ColourByte(view.ColourWord(), 0), 255u);
  EXPECT_EQ(ColourByte(view.ColourWord(), 1), 127u);
  EXPECT_EQ(view.ColourCount(), 3u);
  EXPECT_EQ(view.WidthWord(), 2u);

  RecordWordReader payload = view.Payload();
  // 28 words less the 7 of the envelope: one stroke header and ten pairs.
  EXPECT_EQ(payload.Remaining(), 21u);
  uint32_t header = 0;
  ASSERT_TRUE(payload.Next(&header));
  EXPECT_EQ(header & kInkStrokeMarkerMask, kInkStrokeMarker);
  EXPECT_EQ(header & kInkStrokeCountMask, 10u);
  for (uint32_t k = 0; k < 10; ++k) {
    float x = -1, y = -1;
    ASSERT_TRUE(payload.NextFloat(&x));
    ASSERT_TRUE(payload.NextFloat(&y));
    EXPECT_EQ(x, static_cast<float>(k));
    EXPECT_EQ(y, static_cast<float>(k) + 0.5f);
  }
  // The cursor stops before the closing tag.
  uint32_t word = 99;
  EXPECT_FALSE(payload.Next(&word));
  // A refused Next leaves the output variable as it was.
  EXPECT_EQ(word, 99u);
  EXPECT_EQ(view.Word(27), kInkRecordTag);
  EXPECT_EQ(view.Word(28), 0u);  // beyond the record: 0, never read
}

TEST(AnnotRecord, PayloadCursorOfALongerBufferEndsAtTheRecordsLength) {
  // The record claims 8 words inside a 12-word buffer: its payload is word 6.
  auto r = Record(kInkRecordTag, 12, 8);
  // The header promises three points for which the record has no room. Validation still succeeds,
  // since it checks the envelope and not the stroke headers, so it is the cursor's limit that
  // keeps a reader out of the words behind the record.
  r[6] = kInkStrokeMarker | 3;
  r[7] = kInkRecordTag;
  RecordView view;
  ASSERT_TRUE(ValidateRecord(r.data(), 48, &view));
  RecordWordReader payload = view.Payload();
  uint32_t word = 0;
  ASSERT_TRUE(payload.Next(&word));
  EXPECT_EQ(word, kInkStrokeMarker | 3);
  EXPECT_FALSE(payload.Next(&word));
  float f;
  EXPECT_FALSE(payload.NextFloat(&f));
}

TEST(AnnotRecord, KindsFixedLengths) {
  EXPECT_EQ(RecordMinWords(kInkRecordTag), 7u);
  EXPECT_EQ(RecordMinWords(kStextRecordTag), 12u);
  // Zero means an unknown tag. A caller has to test for it before comparing, because no length is
  // smaller than 0.
  EXPECT_EQ(RecordMinWords(0), 0u);
}

}  // namespace
