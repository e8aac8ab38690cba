// SPDX-License-Identifier: AGPL-3.0-or-later
// The MQ arithmetic encoder of JBIG2 (ITU-T T.88, Annex E.2), for the
// JBIG2 test fixtures: bits coded under adaptive contexts, as JBIG2's
// generic regions and integer coders need them.
#ifndef TOVPDF_TESTS_SUPPORT_JBIG2_MQ_ENCODER_H
#define TOVPDF_TESTS_SUPPORT_JBIG2_MQ_ENCODER_H

#include <cstdint>
#include <string>

namespace tovtest {

class MqEncoder {
 public:
  // One adaptive context: its state in the Qe table (T.88 Table E.1) and
  // its more probable symbol. A new context is state 0, MPS 0, as every
  // context of a JBIG2 coding procedure starts.
  struct Context {
    uint8_t index = 0;
    uint8_t mps = 0;
  };

  // Purpose: a fresh encoder (INITENC, T.88 E.2.8).
  MqEncoder();

  // Purpose: codes one bit under a context (ENCODE, T.88 E.2.2), adapting
  //   the context's state.
  // Params: cx - the context (updated); bit - 0 or 1 (any non-zero is 1).
  void Encode(Context& cx, int bit);

  // Purpose: ends the code (FLUSH, T.88 E.2.9) and gives its bytes, with the
  //   0xFF 0xAC marker that ends it. The encoder is spent afterwards.
  // Returns: the coded bytes.
  std::string Finish();

 private:
  void CodeMps(Context& cx);  // CODEMPS, T.88 E.2.4
  void CodeLps(Context& cx);  // CODELPS, T.88 E.2.5
  void RenormE();             // RENORME, T.88 E.2.6
  void ByteOut();             // BYTEOUT, T.88 E.2.7

  uint32_t a_;  // the interval register A
  uint32_t c_;  // the code register C
  int ct_;      // bits to shift before the next byte goes out
  // The bytes written so far; out_.back() is the byte B at the pointer BP.
  // out_[0] is the byte before the start of the code (BPST - 1 in T.88):
  // a carry never reaches it and it is not part of the result.
  std::string out_;
};

}  // namespace tovtest

#endif
