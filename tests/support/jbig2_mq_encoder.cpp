// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tests/support/jbig2_mq_encoder.h"

namespace tovtest {

namespace {

// T.88 Table E.1: for each state, Qe, the next state after an MPS (NMPS) and
// after an LPS (NLPS), and whether an LPS swaps the sense of the MPS.
struct QeEntry {
  uint16_t qe;
  uint8_t nmps;
  uint8_t nlps;
  uint8_t switchMps;
};

constexpr QeEntry kQe[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},
    {0x0521, 5, 29, 0},  {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},
    {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0}, {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0},
    {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1}, {0x5401, 16, 14, 0},
    {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0},
    {0x1C01, 25, 22, 0}, {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0},
    {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0}, {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0},
    {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0}, {0x02A1, 36, 33, 0},
    {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0},
    {0x0005, 45, 42, 0}, {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
};

}  // namespace

MqEncoder::MqEncoder() : a_(0x8000), c_(0), ct_(12), out_(1, '\0') {}

void MqEncoder::Encode(Context& cx, int bit) {
  if ((bit != 0 ? 1 : 0) == cx.mps) {
    CodeMps(cx);
  } else {
    CodeLps(cx);
  }
}

void MqEncoder::CodeMps(Context& cx) {
  const uint32_t qe = kQe[cx.index].qe;
  a_ -= qe;
  if ((a_ & 0x8000) == 0) {
    // Conditional exchange: the MPS takes the larger sub-interval.
    if (a_ < qe) {
      a_ = qe;
    } else {
      c_ += qe;
    }
    cx.index = kQe[cx.index].nmps;
    RenormE();
  } else {
    c_ += qe;
  }
}

void MqEncoder::CodeLps(Context& cx) {
  const uint32_t qe = kQe[cx.index].qe;
  a_ -= qe;
  if (a_ < qe) {
    c_ += qe;
  } else {
    a_ = qe;
  }
  if (kQe[cx.index].switchMps) cx.mps = static_cast<uint8_t>(1 - cx.mps);
  cx.index = kQe[cx.index].nlps;
  RenormE();
}

void MqEncoder::RenormE() {
  do {
    a_ <<= 1;
    c_ <<= 1;
    --ct_;
    if (ct_ == 0) ByteOut();
  } while ((a_ & 0x8000) == 0);
}

void MqEncoder::ByteOut() {
  auto b = [this]() -> uint8_t { return static_cast<uint8_t>(out_.back()); };
  bool stuff = false;  // after 0xFF only 7 bits go out (bit stuffing)
  if (b() == 0xFF) {
    stuff = true;
  } else if (c_ >= 0x8000000) {
    // The carry goes into the byte already written.
    out_.back() = static_cast<char>(b() + 1);
    if (b() == 0xFF) {
      c_ &= 0x7FFFFFF;
      stuff = true;
    }
  }
  if (stuff) {
    out_.push_back(static_cast<char>(static_cast<uint8_t>(c_ >> 20)));
    c_ &= 0xFFFFF;
    ct_ = 7;
  } else {
    // Without a carry (handled above) C >> 19 fits in a byte; with one its
    // carry bit is cut off here, as the byte before took it.
    out_.push_back(static_cast<char>(static_cast<uint8_t>(c_ >> 19)));
    c_ &= 0x7FFFF;
    ct_ = 8;
  }
}

std::string MqEncoder::Finish() {
  // SETBITS (T.88 E.2.9): as many 1 bits in C as the interval allows.
  const uint32_t tempc = c_ + a_;
  c_ |= 0xFFFF;
  if (c_ >= tempc) c_ -= 0x8000;
  c_ <<= ct_;
  ByteOut();
  c_ <<= ct_;
  ByteOut();
  if (static_cast<uint8_t>(out_.back()) != 0xFF) out_.push_back(static_cast<char>(0xFF));
  out_.push_back(static_cast<char>(0xAC));
  return out_.substr(1);
}

}  // namespace tovtest
