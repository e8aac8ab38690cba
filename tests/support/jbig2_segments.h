// SPDX-License-Identifier: AGPL-3.0-or-later
// JBIG2 segments (ITU-T T.88, clause 7) as PDF embeds them, for the JBIG2
// test fixtures: no file header, a page stream holds one page's segments
// and a globals stream the segments its pages share. The arithmetic coded
// segments code their data with the MQ encoder and the coders of
// jbig2_integer_coders.h and jbig2_generic_region_coder.h.
#ifndef TOVPDF_TESTS_SUPPORT_JBIG2_SEGMENTS_H
#define TOVPDF_TESTS_SUPPORT_JBIG2_SEGMENTS_H

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/jbig2_bitmap.h"

namespace tovtest {

// Segment types (T.88 7.3).
enum Jbig2SegmentType : uint8_t {
  kJbig2SymbolDictionary = 0,
  kJbig2ImmediateTextRegion = 6,
  kJbig2ImmediateGenericRegion = 38,
  kJbig2PageInformation = 48,
  kJbig2EndOfPage = 49,
  kJbig2EndOfStripe = 50,
};

// Purpose: one segment: its header (T.88 7.2) and its data.
// Params: number - the segment number; type - the segment type;
//   referredTo - the segments it refers to (lower numbers; at most 4 here,
//   the short form of the count); page - the page it belongs to (0 for the
//   shared segments of a globals stream); data - the segment data.
// Returns: the segment's bytes.
std::string Jbig2Segment(uint32_t number, Jbig2SegmentType type, const std::vector<uint32_t>& referredTo,
                         uint32_t page, const std::string& data);

// Purpose: the data of a page information segment (T.88 7.4.8): a page of
//   width x height pixels, white by default, combination operator OR.
// Params: height - the page's rows; -1: not known yet (striped pages only:
//   the page ends with its last stripe); stripeHeight - 0: the page is not
//   striped; otherwise the page is striped with stripes of at most that many
//   rows (end-of-stripe segments then follow its regions).
std::string Jbig2PageInformation(int width, int height, int stripeHeight = 0);

// Purpose: the data of an end-of-stripe segment (T.88 7.4.9).
// Params: lastRow - the last row of the stripe that ends.
std::string Jbig2EndOfStripe(int lastRow);

// Purpose: the data of an immediate generic region segment (T.88 7.4.6):
//   the bitmap at (x, y) of the page, coded with template 0 and the nominal
//   adaptive pixels, combination operator OR.
std::string Jbig2GenericRegion(const MonoBitmap& bitmap, int x, int y);

// Purpose: the data of a symbol dictionary segment (T.88 7.4.3) with
//   arithmetic coding, no refinement or aggregation, template 0: its
//   symbols in height classes, each symbol a generic region, every symbol
//   exported. The dictionary imports no symbols.
// Params: symbols - the new symbols, not empty, each at least 1 x 1. They
//   are coded (and so exported, and numbered by a text region) in order of
//   height, the order of `symbols` within one height.
// Returns: the data; *exportOrder (when not null) gets, for each exported
//   symbol in turn, its index in `symbols`.
std::string Jbig2SymbolDictionary(const std::vector<MonoBitmap>& symbols, std::vector<int>* exportOrder);

// One symbol drawn by a text region: the symbol's number among the symbols
// of the referred-to dictionaries (in their export order) and the place of
// its bottom-left pixel in the region.
struct Jbig2Glyph {
  uint32_t id;
  int x;
  int bottom;
};

// Purpose: the data of an immediate text region segment (T.88 7.4.4) with
//   arithmetic coding, no refinement, strips of one row, reference corner
//   bottom-left, combination operators OR.
// Params: width, height - the region; x, y - its place on the page;
//   symbols - the symbols of the dictionaries the segment refers to, in
//   export order (their widths place the glyphs); lines - the glyphs of
//   each strip: one strip per entry, the entries' bottoms ascending, a
//   strip's glyphs share one bottom and go left to right without overlap.
std::string Jbig2TextRegion(int width, int height, int x, int y, const std::vector<MonoBitmap>& symbols,
                            const std::vector<std::vector<Jbig2Glyph>>& lines);

}  // namespace tovtest

#endif
