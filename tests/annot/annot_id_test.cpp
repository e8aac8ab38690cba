// SPDX-License-Identifier: AGPL-3.0-or-later
#include <gtest/gtest.h>

#include <mupdf/fitz.h>

#include <cmath>
#include <limits>
#include <vector>

#include "annot/annot_checksum.h"
#include "annot/annot_id.h"
#include "object/holders.h"
#include "text/cpdf_stext_quads_list.h"

namespace {

// Pins annotation ids and their checksums to values worked out by hand. An id packs, from the top,
// 8 bits of type, 16 of page index, 16 of item count and 24 of checksum, each field cut to its
// width. The stroke checksum adds truncated coordinates, the text markup checksum one rounded left
// + top per rectangle, and both keep the low 24 bits of the sum. A changed result here means that
// ids computed earlier no longer match.
TEST(AnnotId, LayoutOfHandComputedIds) {
  const struct {
    int32_t type, page, count;
    uint32_t checksum;
    uint64_t id;
  } cases[] = {
      {1, 0, 0, 0, 0x0100000000000000ull},
      {1, 3, 0, 0xFFFFFF, 0x0100030000FFFFFFull},
      {4, 2, 3, 0x123456, 0x0400020003123456ull},
      // Page 70000 keeps its low 16 bits: 70000 - 65536 = 4464 = 0x1170.
      {4, 70000, 3, 0x123456, 0x0411700003123456ull},
      // Item count and checksum are cut to 16 and 24 bits, the type to 8.
      {2, 1, 70000, 0x1ABCDEF, 0x0200011170ABCDEFull},
      {0x103, 0, 0, 0, 0x0300000000000000ull},
      {3, -1, 0, 0, 0x03FFFF0000000000ull},
  };
  for (const auto& c : cases) {
    const uint64_t id = MakeAnnotId(c.type, c.page, c.count, c.checksum);
    EXPECT_EQ(id, c.id) << std::hex << "type " << c.type << " page " << std::dec << c.page;
    // Splitting cannot bring back the cut bits, so the inputs are narrowed in the same way before
    // comparing: page 70000 comes back as 4464.
    const AnnotIdFields f = SplitAnnotId(id);
    EXPECT_EQ(f.type, static_cast<uint8_t>(c.type));
    EXPECT_EQ(f.page, static_cast<uint16_t>(c.page));
    EXPECT_EQ(f.itemCount, static_cast<uint16_t>(c.count));
    EXPECT_EQ(f.checksum, c.checksum & 0xFFFFFFu);
  }
}

TEST(AnnotId, PageFieldIsComparedWithTheFullIndex) {
  const uint64_t onBigPage = MakeAnnotId(1, 70000, 0, 5);
  EXPECT_FALSE(AnnotIdIsOnPage(onBigPage, 70000));
  EXPECT_TRUE(AnnotIdIsOnPage(onBigPage, 4464));  // the page that owns the 16-bit value
  EXPECT_TRUE(AnnotIdIsOnPage(MakeAnnotId(1, 65535, 0, 5), 65535));
  // 65536 is stored as 0 and the -1 below as 65535; neither equals the full index asked about, so
  // such an id does not match even the page it was made for.
  EXPECT_FALSE(AnnotIdIsOnPage(MakeAnnotId(1, 65536, 0, 5), 65536));
  EXPECT_FALSE(AnnotIdIsOnPage(MakeAnnotId(1, -1, 0, 5), -1));
  EXPECT_FALSE(AnnotIdIsOnPage(MakeAnnotId(1, 2, 0, 5), 3));
}

// In the wrap case the coordinates add up to 6000000000, which is 0x165A0BC00; the low 24 bits,
// 0xA0BC00, remain. In the 24-bit case 16777216 is 2 to the 24th and vanishes, leaving the 5.
TEST(StrokeChecksum, HandComputedCases) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    std::vector<std::vector<TovPoint>> strokes;
    uint32_t expected;
  } cases[] = {
      // Point 0 is skipped: trunc(3.7) + trunc(-4.2) = 3 - 4 = -1.
      {"negative sum", {{{1.9f, 2.9f}, {3.7f, -4.2f}}}, 0xFFFFFF},
      {"one-point strokes count nothing", {{{5, 6}}, {{7, 8}}}, 0},
      {"no strokes", {}, 0},
      {"first point of every stroke skipped",
       {{{100, 100}, {1.5f, 2.5f}, {-0.9f, 0.9f}}, {{100, 100}, {10, 20}}},
       1 + 2 + 0 + 0 + 10 + 20},
      {"low 24 bits", {{{0, 0}, {16777216.0f, 5}}}, 5},
      {"32-bit wrap", {{{0, 0}, {2.0e9f, 2.0e9f}, {2.0e9f, 0}}}, static_cast<uint32_t>(6000000000ull) & 0xFFFFFF},
      // Values that have no int32 take the processor's indefinite value
      // (INT32_MIN), whose low 24 bits are 0.
      {"NaN and huge", {{{0, 0}, {nan, 3}, {1e20f, -1e20f}}}, 3},
  };
  for (const auto& c : cases) {
    std::vector<StrokeSpan> spans;
    // A span only points into the case's own vectors, which outlive the call.
    for (const auto& s : c.strokes) spans.push_back({s.data(), static_cast<int32_t>(s.size())});
    EXPECT_EQ(StrokeChecksum(spans.data(), static_cast<int32_t>(spans.size())), c.expected) << c.name;

    // Feeding the strokes one by one must give the same value as the single call, including the
    // skipped first point of each stroke.
    StrokeChecksumAccumulator sum;
    for (const auto& s : c.strokes) sum.AddStroke(s.data(), static_cast<int32_t>(s.size()));
    EXPECT_EQ(sum.Value(), c.expected) << c.name << " (accumulated)";
  }
  // A null array counts as no strokes even when the count says 3.
  EXPECT_EQ(StrokeChecksum(nullptr, 3), 0u);
}

// The stroke is that of the negative sum case, held as fz_point: 3 - 4 = -1, which is 0xFFFFFF in
// 24 bits.
TEST(StrokeChecksum, TakesTheEnginesPointsToo) {
  const fz_point stroke[] = {{1.9f, 2.9f}, {3.7f, -4.2f}};
  StrokeChecksumAccumulator sum;
  sum.AddStroke(stroke, 2);
  EXPECT_EQ(sum.Value(), 0xFFFFFFu);
}

TEST(TextMarkupChecksum, UsesFloorPlus049999InFloat) {
  const struct {
    StextRect r;
    int32_t term;
  } terms[] = {
      {{0.25f, 99, 0.25f, 99}, 0},     // 0.5 + 0.49999 < 1 (with 0.5 it would be 1)
      {{10, 130, 100, 112}, 110},      // 110.49999
      {{10.3f, 0, 100.2f, 0}, 110},    // float sum 110.5, then 110.99999
      {{0.3f, 0, 0.2f, 0}, 0},         // 0.5 + 0.49999
      {{0.6f, 0, 0.0f, 0}, 1},         // 1.09999
      {{-3.0f, 0, 1.0f, 0}, -2},       // floor(-1.50001)
      {{-10, 0, -5, 0}, -15},          // floor(-14.50001)
  };
  for (const auto& t : terms)
    EXPECT_EQ(TextMarkupChecksumTerm(t.r), t.term) << t.r.left << " + " << t.r.top;

  cmmReleasePtr<CpdfStextQuadsList> list(CpdfStextQuadsList::Create());
  EXPECT_EQ(TextMarkupChecksum(list.Get()), 0u);
  list->Append({10, 130, 100, 112});
  list->Append({-3.0f, 0, 1.0f, 0});
  // Each rectangle is rounded before adding: 110 for the first and -2 for the second give 108.
  EXPECT_EQ(TextMarkupChecksum(list.Get()), 108u);
  list->Append({-200, 0, 0, 0});  // sum 108 - 200 = -92
  // A negative sum wraps as two's complement: -92 becomes 0xFFFFA4.
  EXPECT_EQ(TextMarkupChecksum(list.Get()), static_cast<uint32_t>(-92) & 0xFFFFFFu);
  EXPECT_EQ(TextMarkupChecksum(nullptr), 0u);
}

}  // namespace
