// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tests/support/jbig2_segments.h"

#include <algorithm>
#include <stdexcept>

#include "tests/support/jbig2_generic_region_coder.h"
#include "tests/support/jbig2_integer_coders.h"
#include "tests/support/jbig2_mq_encoder.h"

namespace tovtest {

namespace {

void Put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void Put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v & 0xFF));
}

// The region segment information field (T.88 7.4.1): the region's size and
// place, and its external combination operator (0: OR).
std::string RegionInfo(int width, int height, int x, int y) {
  std::string out;
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));
  Put32(out, static_cast<uint32_t>(x));
  Put32(out, static_cast<uint32_t>(y));
  out.push_back('\0');
  return out;
}

// The adaptive pixels of template 0 as a segment header holds them
// (T.88 7.4.3.1.2, 7.4.6.3): A1x, A1y, ..., A4x, A4y, signed bytes.
std::string AtBytes() {
  std::string out;
  for (const GenericRegionCoder::Point& p : GenericRegionCoder::kNominalAt) {
    out.push_back(static_cast<char>(p.x));
    out.push_back(static_cast<char>(p.y));
  }
  return out;
}

}  // namespace

std::string Jbig2Segment(uint32_t number, Jbig2SegmentType type, const std::vector<uint32_t>& referredTo,
                         uint32_t page, const std::string& data) {
  if (referredTo.size() > 4) throw std::invalid_argument("Jbig2Segment: at most 4 referred-to segments");
  std::string out;
  Put32(out, number);
  // Segment header flags (7.2.3): the type, and bit 6 for a 4-byte page
  // association.
  const bool widePage = page > 255;
  out.push_back(static_cast<char>(type | (widePage ? 0x40 : 0)));
  // Referred-to segment count and retention flags (7.2.4), short form: the
  // count in the top three bits, no segment retained.
  out.push_back(static_cast<char>(referredTo.size() << 5));
  // Referred-to segment numbers (7.2.5): their size follows this segment's
  // number.
  for (uint32_t r : referredTo) {
    if (r >= number) throw std::invalid_argument("Jbig2Segment: a segment refers only to earlier ones");
    if (number <= 256) {
      out.push_back(static_cast<char>(r));
    } else if (number <= 65536) {
      Put16(out, static_cast<uint16_t>(r));
    } else {
      Put32(out, r);
    }
  }
  // Segment page association (7.2.6) and data length (7.2.7).
  if (widePage) {
    Put32(out, page);
  } else {
    out.push_back(static_cast<char>(page));
  }
  Put32(out, static_cast<uint32_t>(data.size()));
  return out + data;
}

std::string Jbig2PageInformation(int width, int height, int stripeHeight) {
  std::string out;
  Put32(out, static_cast<uint32_t>(width));
  if (height < 0 && stripeHeight <= 0)
    throw std::invalid_argument("Jbig2PageInformation: a page of unknown height is striped");
  Put32(out, height < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(height));
  Put32(out, 0);  // resolution unknown
  Put32(out, 0);
  // Page segment flags (7.4.8.5): default pixel 0 (white), default
  // combination operator OR, nothing else claimed.
  out.push_back('\0');
  // Page striping information (7.4.8.6): bit 15 for a striped page, the
  // largest stripe in the other bits.
  Put16(out, stripeHeight > 0 ? static_cast<uint16_t>(0x8000 | (stripeHeight & 0x7FFF)) : 0);
  return out;
}

std::string Jbig2EndOfStripe(int lastRow) {
  std::string out;
  Put32(out, static_cast<uint32_t>(lastRow));
  return out;
}

std::string Jbig2GenericRegion(const MonoBitmap& bitmap, int x, int y) {
  std::string out = RegionInfo(bitmap.width, bitmap.height, x, y);
  // Generic region segment flags (7.4.6.2): MMR 0, GBTEMPLATE 0, TPGDON 0.
  out.push_back('\0');
  out += AtBytes();
  MqEncoder mq;
  GenericRegionCoder coder;
  coder.Encode(mq, bitmap);
  return out + mq.Finish();
}

std::string Jbig2SymbolDictionary(const std::vector<MonoBitmap>& symbols, std::vector<int>* exportOrder) {
  if (symbols.empty()) throw std::invalid_argument("Jbig2SymbolDictionary: no symbols");
  std::vector<int> order(symbols.size());
  for (size_t i = 0; i < order.size(); ++i) {
    order[i] = static_cast<int>(i);
    if (symbols[i].width < 1 || symbols[i].height < 1)
      throw std::invalid_argument("Jbig2SymbolDictionary: an empty symbol");
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return symbols[a].height < symbols[b].height; });

  std::string out;
  // Symbol dictionary flags (7.4.3.1.1): SDHUFF 0, SDREFAGG 0, SDTEMPLATE 0,
  // no bitmap coding context used or retained.
  Put16(out, 0);
  out += AtBytes();
  const uint32_t count = static_cast<uint32_t>(symbols.size());
  Put32(out, count);  // SDNUMEXSYMS
  Put32(out, count);  // SDNUMNEWSYMS

  // The decoding procedure of 6.5.5: height classes in ascending height,
  // each a delta height, then each symbol's delta width and bitmap, then
  // OOB; one arithmetic code and one set of generic-region contexts for
  // the whole dictionary.
  MqEncoder mq;
  IntegerCoder iadh, iadw, iaex;
  GenericRegionCoder bitmaps;
  int classHeight = 0;
  for (size_t i = 0; i < order.size();) {
    const int height = symbols[order[i]].height;
    iadh.Encode(mq, height - classHeight);
    classHeight = height;
    int symbolWidth = 0;
    for (; i < order.size() && symbols[order[i]].height == height; ++i) {
      const MonoBitmap& s = symbols[order[i]];
      iadw.Encode(mq, s.width - symbolWidth);
      symbolWidth = s.width;
      bitmaps.Encode(mq, s);  // 6.5.8.1: a generic region of the symbol's size
    }
    iadw.EncodeOob(mq);
  }
  // The exported symbols (6.5.10): runs of alternately not exported and
  // exported symbols, the first run not exported: none, then all.
  iaex.Encode(mq, 0);
  iaex.Encode(mq, count);
  if (exportOrder) *exportOrder = order;
  return out + mq.Finish();
}

std::string Jbig2TextRegion(int width, int height, int x, int y, const std::vector<MonoBitmap>& symbols,
                            const std::vector<std::vector<Jbig2Glyph>>& lines) {
  std::string out = RegionInfo(width, height, x, y);
  // Text region segment flags (7.4.4.1.1): SBHUFF 0, SBREFINE 0, LOGSBSTRIPS 0
  // (strips of one row), REFCORNER 0 (bottom-left), not transposed,
  // SBCOMBOP OR, SBDEFPIXEL 0, SBDSOFFSET 0.
  Put16(out, 0);
  uint32_t instances = 0;
  for (const auto& line : lines) instances += static_cast<uint32_t>(line.size());
  Put32(out, instances);  // SBNUMINSTANCES

  // SBSYMCODELEN (6.4.5 with 7.4.4.1): the bits that number every symbol.
  int codeLength = 0;
  while ((static_cast<size_t>(1) << codeLength) < symbols.size()) ++codeLength;

  // The decoding procedure of 6.4.5 with SBSTRIPS 1: no CURT coded, each
  // strip's T is its glyphs' bottom row; S is coded for the first glyph of
  // a strip from the first glyph of the strip before (IAFS), for the next
  // from the right edge of the one before (IADS), and OOB ends the strip.
  MqEncoder mq;
  IntegerCoder iadt, iafs, iads;
  SymbolIdCoder iaid(codeLength);
  int stripT = 0;
  iadt.Encode(mq, 0);  // the initial STRIPT (6.4.6): its negation, 0
  int firstS = 0;
  for (const auto& line : lines) {
    if (line.empty()) continue;
    iadt.Encode(mq, line.front().bottom - stripT);
    stripT = line.front().bottom;
    int curS = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      const Jbig2Glyph& g = line[i];
      if (g.bottom != stripT) throw std::invalid_argument("Jbig2TextRegion: a strip's glyphs share a bottom");
      if (g.id >= symbols.size()) throw std::invalid_argument("Jbig2TextRegion: no such symbol");
      if (i == 0) {
        iafs.Encode(mq, g.x - firstS);
        firstS = g.x;
      } else {
        iads.Encode(mq, g.x - curS);
      }
      iaid.Encode(mq, g.id);
      // CURS moves to the glyph's right column (6.4.5 step 3 c) xi).
      curS = g.x + symbols[g.id].width - 1;
    }
    iads.EncodeOob(mq);
  }
  return out + mq.Finish();
}

}  // namespace tovtest
