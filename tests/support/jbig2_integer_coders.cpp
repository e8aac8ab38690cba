// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tests/support/jbig2_integer_coders.h"

namespace tovtest {

IntegerCoder::IntegerCoder() : contexts_(512) {}

void IntegerCoder::Bit(MqEncoder& mq, int bit) {
  mq.Encode(contexts_[prev_], bit);
  // T.88 A.2: PREV keeps the last eight bits once nine have been coded.
  if (prev_ < 256) {
    prev_ = (prev_ << 1) | static_cast<uint32_t>(bit);
  } else {
    prev_ = (((prev_ << 1) | static_cast<uint32_t>(bit)) & 511) | 256;
  }
}

void IntegerCoder::Magnitude(MqEncoder& mq, int negative, uint64_t v) {
  // T.88 Table A.1: a prefix of 1 bits picks the range, then the offset
  // in the range in its number of bits, most significant first.
  struct Range {
    uint64_t low;
    int bits;
  };
  static constexpr Range kRanges[6] = {{0, 2}, {4, 4}, {20, 6}, {84, 8}, {340, 12}, {4436, 32}};
  prev_ = 1;
  Bit(mq, negative);
  int r = 0;
  while (r < 5 && v >= kRanges[r + 1].low) {
    Bit(mq, 1);
    ++r;
  }
  if (r < 5) Bit(mq, 0);
  const uint64_t offset = v - kRanges[r].low;
  for (int i = kRanges[r].bits - 1; i >= 0; --i) Bit(mq, static_cast<int>((offset >> i) & 1));
}

void IntegerCoder::Encode(MqEncoder& mq, int64_t value) {
  // Zero is coded as positive: a negative zero means OOB.
  if (value < 0) {
    Magnitude(mq, 1, static_cast<uint64_t>(-value));
  } else {
    Magnitude(mq, 0, static_cast<uint64_t>(value));
  }
}

void IntegerCoder::EncodeOob(MqEncoder& mq) { Magnitude(mq, 1, 0); }

SymbolIdCoder::SymbolIdCoder(int codeLength)
    : codeLength_(codeLength), contexts_(static_cast<size_t>(1) << codeLength) {}

void SymbolIdCoder::Encode(MqEncoder& mq, uint32_t id) {
  uint32_t prev = 1;
  for (int i = codeLength_ - 1; i >= 0; --i) {
    const int bit = static_cast<int>((id >> i) & 1);
    mq.Encode(contexts_[prev], bit);
    prev = (prev << 1) | static_cast<uint32_t>(bit);
  }
}

}  // namespace tovtest
