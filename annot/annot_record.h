// SPDX-License-Identifier: AGPL-3.0-or-later
// The annotation record: the byte form of an annotation that Serialize writes
// and that the annotation manager's CreateFromRecord reads back. A sequence of
// 32-bit little-endian words:
//
//   0          tag (TOV_RECORD_INK or TOV_RECORD_STEXT)
//   1          length L of the record in words, both tags included
//   2          item count: strokes (ink) or rectangles (text markup)
//   3          colour, one byte per component from the least significant byte:
//              (int)(component * 255.0), low 8 bits; all four stored
//              components
//   4          colour count (1 grey, 3 RGB, 4 CMYK)
//   5          border width truncated toward zero
//   6 .. L-2   the kind's payload
//   L-1        the tag again
//
// Writing: WriteRecord fills the envelope and hands the payload to the kind's
// writer through a bounded word writer. Reading: ValidateRecord checks the
// envelope of a host buffer and gives a RecordView whose payload is read with
// a bounded word cursor. Words are copied with memcpy, so the host's buffer
// needs no particular alignment.
#ifndef TOVPDF_ANNOT_ANNOT_RECORD_H
#define TOVPDF_ANNOT_ANNOT_RECORD_H

#include <cstdint>

#include "tovpdf/tovpdf.h"

constexpr uint32_t kInkRecordTag = TOV_RECORD_INK;      // bytes 61 6B 6E 69
constexpr uint32_t kStextRecordTag = TOV_RECORD_STEXT;  // bytes 74 78 74 73

// Word positions of the envelope.
constexpr uint32_t kRecordWordTag = 0;
constexpr uint32_t kRecordWordLength = 1;
constexpr uint32_t kRecordWordItemCount = 2;
constexpr uint32_t kRecordWordColour = 3;
constexpr uint32_t kRecordWordColourCount = 4;
constexpr uint32_t kRecordWordWidth = 5;
constexpr uint32_t kRecordWordPayload = 6;
// Words of the envelope: words 0..5 and the closing tag.
constexpr uint32_t kRecordEnvelopeWords = 7;
// The smallest record a host buffer must hold before its length is read.
constexpr int64_t kRecordMinBytes = 8;

// Ink payload: per stroke a header word (marker in the high 12 bits, point
// count in the low 20), then x and y of each point as float bit patterns.
constexpr uint32_t kInkRecordMinWords = 7;
constexpr uint32_t kInkStrokeMarker = 0xFEF00000u;
constexpr uint32_t kInkStrokeMarkerMask = 0xFFF00000u;
constexpr uint32_t kInkStrokeCountMask = 0x000FFFFFu;

// Text-markup payload: start point, end point, type code. Always 12 words.
constexpr uint32_t kStextRecordWords = 12;
constexpr uint32_t kStextRecordWordStartX = 6;
constexpr uint32_t kStextRecordWordStartY = 7;
constexpr uint32_t kStextRecordWordEndX = 8;
constexpr uint32_t kStextRecordWordEndY = 9;
constexpr uint32_t kStextRecordWordType = 10;

// The fixed length in words of a kind's record (7 ink, 12 text markup); 0 for
// an unknown tag.
uint32_t RecordMinWords(uint32_t tag) noexcept;

// What the envelope carries.
struct RecordEnvelope {
  uint32_t tag;
  int32_t itemCount;
  float colour[4];  // all four stored components are written
  int32_t colourCount;
  float width;
};

// Word 3: byte k = (int)(colour[k] * 255.0), low 8 bits.
uint32_t PackColourBytes(const float colour[4]) noexcept;
// Byte k (0..3) of a colour word.
constexpr uint32_t ColourByte(uint32_t word, int k) noexcept { return (word >> (8 * k)) & 0xFFu; }

// Writes payload words into the record being written; never beyond the room
// that the record's size gave the payload (words past it are dropped).
class RecordWordWriter {
 public:
  RecordWordWriter(unsigned char* at, uint32_t words) noexcept : at_(at), room_(words) {}
  void Put(uint32_t word) noexcept;
  void PutFloat(float value) noexcept;
  uint32_t Written() const noexcept { return written_; }
  // Zero-fills the words not written, so no byte of the record is left as
  // the caller's buffer had it.
  void FillRest() noexcept;

 private:
  unsigned char* at_;
  uint32_t room_;
  uint32_t written_ = 0;
};

// Bytes of a record with payloadWords payload words; -1 when that does not fit
// the int32 result of Serialize.
int32_t RecordSizeBytes(uint64_t payloadWords) noexcept;

// Writes words 0..5 and the closing tag of a record of payloadWords payload
// words into buffer (which holds it), and returns the writer of words 6 up.
RecordWordWriter WriteRecordEnvelope(uint32_t* buffer, const RecordEnvelope& envelope,
                                     uint32_t payloadWords) noexcept;

// Serialize's rules for a record whose payload is payloadWords words:
//  * null buffer: returns the record's size in bytes, writes nothing;
//  * capacity below the size (or a size beyond int32): -1, writes nothing;
//  * else writes the envelope, calls writePayload(RecordWordWriter&) for the
//    payload, and returns the size.
template <class WritePayload>
int32_t WriteRecord(uint32_t* buffer, uint32_t capacity, const RecordEnvelope& envelope,
                    uint64_t payloadWords, WritePayload&& writePayload) {
  const int32_t size = RecordSizeBytes(payloadWords);
  if (size < 0) return -1;
  if (buffer == nullptr) return size;
  if (capacity < static_cast<uint32_t>(size)) return -1;
  RecordWordWriter payload =
      WriteRecordEnvelope(buffer, envelope, static_cast<uint32_t>(payloadWords));
  writePayload(payload);
  payload.FillRest();
  return size;
}

// Reads payload words in order, never at or beyond the closing tag.
class RecordWordReader {
 public:
  RecordWordReader() noexcept = default;
  RecordWordReader(const unsigned char* at, uint32_t words) noexcept : at_(at), left_(words) {}
  // The next word; false (and nothing read) at the end of the payload.
  bool Next(uint32_t* word) noexcept;
  // The next word as the bit pattern of a float.
  bool NextFloat(float* value) noexcept;
  uint32_t Remaining() const noexcept { return left_; }

 private:
  const unsigned char* at_ = nullptr;
  uint32_t left_ = 0;
};

// A host record whose envelope passed ValidateRecord. It points into the
// host's buffer and lives no longer than it.
class RecordView {
 public:
  RecordView() noexcept = default;
  RecordView(const unsigned char* bytes, uint32_t lengthWords) noexcept
      : bytes_(bytes), length_(lengthWords) {}

  uint32_t Tag() const noexcept { return Word(kRecordWordTag); }
  uint32_t LengthWords() const noexcept { return length_; }
  uint32_t ItemCount() const noexcept { return Word(kRecordWordItemCount); }
  uint32_t ColourWord() const noexcept { return Word(kRecordWordColour); }
  uint32_t ColourCount() const noexcept { return Word(kRecordWordColourCount); }
  uint32_t WidthWord() const noexcept { return Word(kRecordWordWidth); }
  // Word index of the record; 0 for an index at or beyond the length.
  uint32_t Word(uint32_t index) const noexcept;
  float FloatWord(uint32_t index) const noexcept;
  // The payload: words 6 to L-2.
  RecordWordReader Payload() const noexcept;

 private:
  const unsigned char* bytes_ = nullptr;
  uint32_t length_ = 0;
};

// Checks the envelope of a record of sizeBytes bytes handed in by the host:
// a non-null record of at least 8 bytes and at most INT32_MAX, word 0 one of
// the two tags, its length L with L * 4 <= sizeBytes (in 64-bit arithmetic,
// so no length word can wrap the byte count), L at least the kind's fixed
// length, and word L-1 equal to word 0. On success fills *out.
bool ValidateRecord(const void* record, int64_t sizeBytes, RecordView* out) noexcept;

// The same, and word 0 must be expectedTag.
bool ValidateRecord(const void* record, int64_t sizeBytes, uint32_t expectedTag,
                    RecordView* out) noexcept;

#endif
