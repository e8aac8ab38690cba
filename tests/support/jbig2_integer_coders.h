// SPDX-License-Identifier: AGPL-3.0-or-later
// JBIG2's integer coders on top of the MQ encoder, for the JBIG2 test
// fixtures: the arithmetic integer coders (IADH, IADW, IAEX, IAAI, IADT,
// IAFS, IADS, IAIT, IARI: one procedure, each with contexts of its own) and
// the symbol-id coder IAID.
#ifndef TOVPDF_TESTS_SUPPORT_JBIG2_INTEGER_CODERS_H
#define TOVPDF_TESTS_SUPPORT_JBIG2_INTEGER_CODERS_H

#include <cstdint>
#include <vector>

#include "tests/support/jbig2_mq_encoder.h"

namespace tovtest {

// One arithmetic integer coder (T.88 A.2) with its 512 contexts. A coding
// procedure keeps one of these per integer kind (IADH, IADW, ...).
class IntegerCoder {
 public:
  IntegerCoder();

  // Purpose: codes a signed value.
  // Params: mq - the encoder the bits go to; value - any value in
  //   [-(2^32 - 1 + 4436), 2^32 - 1 + 4436] (the coder's range).
  void Encode(MqEncoder& mq, int64_t value);

  // Purpose: codes the out-of-band value OOB (which ends a height class, a
  //   strip, ...): a negative zero.
  void EncodeOob(MqEncoder& mq);

 private:
  void Bit(MqEncoder& mq, int bit);
  void Magnitude(MqEncoder& mq, int negative, uint64_t magnitude);

  std::vector<MqEncoder::Context> contexts_;
  uint32_t prev_ = 1;  // PREV of A.2: the context of the next bit
};

// The symbol-id coder IAID (T.88 A.3): ids of codeLength bits, most
// significant first, each under the context of the bits before it.
class SymbolIdCoder {
 public:
  // Params: codeLength - SBSYMCODELEN, the bits of an id (0 to 24).
  explicit SymbolIdCoder(int codeLength);

  // Purpose: codes one symbol id.
  // Params: id - in [0, 2^codeLength).
  void Encode(MqEncoder& mq, uint32_t id);

 private:
  int codeLength_;
  std::vector<MqEncoder::Context> contexts_;
};

}  // namespace tovtest

#endif
