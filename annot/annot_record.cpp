// SPDX-License-Identifier: AGPL-3.0-or-later
#include "annot/annot_record.h"

#include <cstring>
#include <limits>

#include "annot/trunc_int.h"

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "records are little-endian words; this build stores words in host order"
#endif

namespace {

// Writes and reads annotation records as 32-bit words in a caller's buffer. On the writing side
// the size is computed first, then the envelope is stored and a bounded writer covers the payload
// between it and the closing tag. On the reading side validation comes first and yields a view,
// whose payload cursor stops before the closing tag. Both directions copy words bytewise, so an
// unaligned buffer works.
void StoreWord(unsigned char* at, uint32_t word) noexcept { std::memcpy(at, &word, sizeof word); }

uint32_t LoadWord(const unsigned char* at) noexcept {
  uint32_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Copies the bit pattern rather than converting the value, so BitsFloat restores exactly the same
// float.
uint32_t FloatBits(float value) noexcept {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float BitsFloat(uint32_t bits) noexcept {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

uint32_t RecordMinWords(uint32_t tag) noexcept {
  if (tag == kInkRecordTag) return kInkRecordMinWords;
  if (tag == kStextRecordTag) return kStextRecordWords;
  return 0;
}

uint32_t PackColourBytes(const float colour[4]) noexcept {
  uint32_t word = 0;
  for (int k = 0; k < 4; ++k) {
    // Colour {1, 0.5, 0, 0} gives bytes 255, 127, 0, 0, hence the word 0x00007FFF; a component of
    // 2.0 gives 510 and keeps only 0xFE.
    const uint32_t byte = static_cast<uint32_t>(TruncToInt32(colour[k] * 255.0)) & 0xFFu;
    word |= byte << (8 * k);
  }
  return word;
}

void RecordWordWriter::Put(uint32_t word) noexcept {
  // A dropped word leaves written_ unchanged, so it never exceeds room_ and FillRest ends.
  if (written_ >= room_) return;
  StoreWord(at_ + 4 * static_cast<size_t>(written_), word);
  ++written_;
}

void RecordWordWriter::PutFloat(float value) noexcept { Put(FloatBits(value)); }

void RecordWordWriter::FillRest() noexcept {
  while (written_ < room_) Put(0);
}

int32_t RecordSizeBytes(uint64_t payloadWords) noexcept {
  constexpr uint64_t kMaxWords = std::numeric_limits<int32_t>::max() / 4;
  // Subtracting on the constant side avoids overflow in payloadWords + 7. The largest accepted
  // payload is 536870904 words, giving 2147483644 bytes.
  if (payloadWords > kMaxWords - kRecordEnvelopeWords) return -1;
  return static_cast<int32_t>((payloadWords + kRecordEnvelopeWords) * 4);
}

RecordWordWriter WriteRecordEnvelope(uint32_t* buffer, const RecordEnvelope& envelope,
                                     uint32_t payloadWords) noexcept {
  unsigned char* bytes = reinterpret_cast<unsigned char*>(buffer);
  const uint32_t length = payloadWords + kRecordEnvelopeWords;
  StoreWord(bytes + 4 * kRecordWordTag, envelope.tag);
  StoreWord(bytes + 4 * kRecordWordLength, length);
  StoreWord(bytes + 4 * kRecordWordItemCount, static_cast<uint32_t>(envelope.itemCount));
  StoreWord(bytes + 4 * kRecordWordColour, PackColourBytes(envelope.colour));
  StoreWord(bytes + 4 * kRecordWordColourCount, static_cast<uint32_t>(envelope.colourCount));
  StoreWord(bytes + 4 * kRecordWordWidth, static_cast<uint32_t>(TruncToInt32(envelope.width)));
  // With 5 payload words the length is 12: the closing tag lands at byte 44 and the writer gets
  // words 6 to 10.
  StoreWord(bytes + 4 * static_cast<size_t>(length - 1), envelope.tag);
  return RecordWordWriter(bytes + 4 * kRecordWordPayload, payloadWords);
}

bool RecordWordReader::Next(uint32_t* word) noexcept {
  if (left_ == 0 || word == nullptr) return false;
  *word = LoadWord(at_);
  at_ += 4;
  --left_;
  return true;
}

bool RecordWordReader::NextFloat(float* value) noexcept {
  uint32_t bits;
  // The null test comes first, so a null value consumes no word.
  if (value == nullptr || !Next(&bits)) return false;
  *value = BitsFloat(bits);
  return true;
}

uint32_t RecordView::Word(uint32_t index) const noexcept {
  if (bytes_ == nullptr || index >= length_) return 0;
  return LoadWord(bytes_ + 4 * static_cast<size_t>(index));
}

float RecordView::FloatWord(uint32_t index) const noexcept { return BitsFloat(Word(index)); }

RecordWordReader RecordView::Payload() const noexcept {
  // Words 6 .. L-2; L is at least the envelope's 7 words once validated.
  if (bytes_ == nullptr || length_ < kRecordEnvelopeWords) return RecordWordReader();
  return RecordWordReader(bytes_ + 4 * kRecordWordPayload, length_ - kRecordEnvelopeWords);
}

bool ValidateRecord(const void* record, int64_t sizeBytes, RecordView* out) noexcept {
  if (record == nullptr || out == nullptr) return false;
  // The lower bound guarantees that words 0 and 1, read below, lie inside the buffer.
  if (sizeBytes < kRecordMinBytes || sizeBytes > std::numeric_limits<int32_t>::max()) return false;
  const unsigned char* bytes = static_cast<const unsigned char*>(record);
  const uint32_t tag = LoadWord(bytes + 4 * kRecordWordTag);
  const uint32_t minWords = RecordMinWords(tag);
  if (minWords == 0) return false;
  const uint32_t length = LoadWord(bytes + 4 * kRecordWordLength);
  // 64-bit: a length near 2^30 would wrap a 32-bit byte count past the check.
  if (static_cast<uint64_t>(length) * 4 > static_cast<uint64_t>(sizeBytes)) return false;
  // Must precede the closing tag read: a length of 0 would make length - 1 wrap to 0xFFFFFFFF.
  if (length < minWords) return false;
  if (LoadWord(bytes + 4 * static_cast<size_t>(length - 1)) != tag) return false;
  *out = RecordView(bytes, length);
  return true;
}

bool ValidateRecord(const void* record, int64_t sizeBytes, uint32_t expectedTag,
                    RecordView* out) noexcept {
  // A local view keeps *out untouched when the record is valid but carries the other tag.
  RecordView view;
  if (!ValidateRecord(record, sizeBytes, &view) || view.Tag() != expectedTag) return false;
  *out = view;
  return true;
}
