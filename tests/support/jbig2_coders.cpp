#include "tests/support/jbig2_coders.h"

namespace tovtest {

constexpr GenericRegionCoder::Point GenericRegionCoder::kNominalAt[4];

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

GenericRegionCoder::GenericRegionCoder(const Point (&at)[4]) : contexts_(static_cast<size_t>(1) << 16) {
  for (int i = 0; i < 4; ++i) at_[i] = at[i];
}

void GenericRegionCoder::Encode(MqEncoder& mq, const MonoBitmap& bitmap) {
  const MonoBitmap& b = bitmap;
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      // Template 0's sixteen pixels (T.88 Figure 3): four to the left on
      // this row, five on the row above and three two rows above, with
      // the four adaptive pixels. Pixels outside the bitmap are 0.
      uint32_t cx = 0;
      cx |= static_cast<uint32_t>(b.Get(x - 1, y)) << 0;
      cx |= static_cast<uint32_t>(b.Get(x - 2, y)) << 1;
      cx |= static_cast<uint32_t>(b.Get(x - 3, y)) << 2;
      cx |= static_cast<uint32_t>(b.Get(x - 4, y)) << 3;
      cx |= static_cast<uint32_t>(b.Get(x + at_[0].x, y + at_[0].y)) << 4;
      cx |= static_cast<uint32_t>(b.Get(x + 2, y - 1)) << 5;
      cx |= static_cast<uint32_t>(b.Get(x + 1, y - 1)) << 6;
      cx |= static_cast<uint32_t>(b.Get(x, y - 1)) << 7;
      cx |= static_cast<uint32_t>(b.Get(x - 1, y - 1)) << 8;
      cx |= static_cast<uint32_t>(b.Get(x - 2, y - 1)) << 9;
      cx |= static_cast<uint32_t>(b.Get(x + at_[1].x, y + at_[1].y)) << 10;
      cx |= static_cast<uint32_t>(b.Get(x + at_[2].x, y + at_[2].y)) << 11;
      cx |= static_cast<uint32_t>(b.Get(x + 1, y - 2)) << 12;
      cx |= static_cast<uint32_t>(b.Get(x, y - 2)) << 13;
      cx |= static_cast<uint32_t>(b.Get(x - 1, y - 2)) << 14;
      cx |= static_cast<uint32_t>(b.Get(x + at_[3].x, y + at_[3].y)) << 15;
      mq.Encode(contexts_[cx], b.Get(x, y));
    }
  }
}

}  // namespace tovtest
