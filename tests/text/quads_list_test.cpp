// SPDX-License-Identifier: AGPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "object/base_object.h"
#include "object/holders.h"
#include "text/cpdf_stext_quads_list.h"

namespace {

using Rects = std::vector<StextRect>;

// Compares floats exactly. That suits these tests, where boxes are stored, moved and copied but
// not recomputed.
bool SameRect(const StextRect& a, const StextRect& b) {
  return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
}

std::string Show(const StextRect& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.top) + ", " + std::to_string(r.bottom) + ")";
}

// A list made of rects, through Append.
CpdfStextQuadsList* MakeList(const Rects& rects) {
  // The caller owns the list's one reference; the tests hand it to a cmmReleasePtr. Append returns
  // the new box's index, or a negative value on failure, hence the check for at least 0.
  CpdfStextQuadsList* list = CpdfStextQuadsList::Create();
  for (const StextRect& r : rects) EXPECT_GE(list->Append(r), 0);
  return list;
}

// The list's rectangles, read through the interface.
Rects Contents(ITovStextQuadList* list) {
  Rects out;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    // Zeroed first because GetRect leaves its output alone for an index it rejects; the comparison
    // then sees zeros and not indeterminate values.
    StextRect r{};
    list->GetRect(i, &r);
    out.push_back(r);
  }
  return out;
}

void ExpectRects(const Rects& expected, ITovStextQuadList* list) {
  const Rects got = Contents(list);
  // Guards the indexing below. A fatal failure returns from this helper only, so the calling test
  // carries on with its next check.
  ASSERT_EQ(expected.size(), got.size());
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_TRUE(SameRect(expected[i], got[i])) << "box " << i << ": " << Show(got[i])
                                               << ", expected " << Show(expected[i]);
}

// Gives each index a box of its own, so a lost, repeated or misplaced box shows up: Numbered(3) is
// {3, 3.5, -3, 6}. The values are exact in float, as SameRect needs. They serve storage tests
// only, not the overlap search.
StextRect Numbered(int i) {
  const float f = static_cast<float>(i);
  return StextRect{f, f + 0.5f, -f, f * 2.0f};
}

// Another implementation of the interface, over a vector: the overlap search
// and the merge must work through the interface alone.
const tovchar_t* const glszBNVectorQuads = u"VectorQuads";
class VectorQuads : public cmmBaseObject<VectorQuads, ITovStextQuadList, &glszBNVectorQuads> {
 public:
  explicit VectorQuads(Rects rects) : rects_(std::move(rects)) {}
  // Both end points are fixed at (0, 0), whatever the boxes are. A merge that relied on the
  // source's end points instead of its rectangles would go astray here.
  void GetStartPoint(TovPoint* out) override { *out = TovPoint{0, 0}; }
  void GetEndPoint(TovPoint* out) override { *out = TovPoint{0, 0}; }
  int32_t GetCount() override { return static_cast<int32_t>(rects_.size()); }
  // at() throws on a bad index, so a search or merge that reads past the end fails loudly instead
  // of getting an untouched rectangle.
  void GetRect(int32_t i, StextRect* out) override { *out = rects_.at(static_cast<size_t>(i)); }
  const StextRect* GetRectPtr(int32_t i) override {
    return i >= 0 && i < GetCount() ? &rects_[static_cast<size_t>(i)] : nullptr;
  }

 private:
  Rects rects_;
};

TEST(QuadList, EmptyList) {
  cmmReleasePtr<CpdfStextQuadsList> list(CpdfStextQuadsList::Create());
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_EQ(list->Capacity(), 16);
  EXPECT_TRUE(list->UsesInlineStorage());
  // Starts from 7 so that the zeros below prove that the call wrote the point, even for an empty
  // list.
  TovPoint p{7, 7};
  list->GetStartPoint(&p);
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.y, 0.0f);
  p = TovPoint{7, 7};
  list->GetEndPoint(&p);
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.y, 0.0f);
  EXPECT_EQ(list->GetRectPtr(0), nullptr);
  EXPECT_EQ(list->GetRectPtr(-1), nullptr);
  // Compares the pointers, since class identity goes by address; the next check compares the text.
  EXPECT_EQ(list->GetClassName(), glszBNCpdfStextQuadsList);
  EXPECT_EQ(std::u16string(list->GetClassName()), u"CpdfStextQuadsList");
  EXPECT_EQ(list->RefCount(), 1);
}

// The points come from the first and last boxes in list order, not from the extremes of the whole
// list. The start is the first box's left edge at (100 + 112) / 2 = 106, although the second box
// reaches further left, to 5. The end is the last box's right edge, 90, at (130 + 141) / 2 =
// 135.5, although the first box reaches 130.
TEST(QuadList, StartAndEndPointsAreTheOuterEdgesAtMidHeight) {
  cmmReleasePtr<CpdfStextQuadsList> list(
      MakeList({{10, 130, 100, 112}, {5, 60, 114, 126}, {20, 90, 130, 141}}));
  TovPoint start{}, end{};
  list->GetStartPoint(&start);
  list->GetEndPoint(&end);
  EXPECT_EQ(start.x, 10.0f);
  EXPECT_EQ(start.y, 106.0f);
  EXPECT_EQ(end.x, 90.0f);
  EXPECT_EQ(end.y, 135.5f);
  list->GetStartPoint(nullptr);  // ignored
  list->GetEndPoint(nullptr);
}

TEST(QuadList, GetRectOutsideTheListLeavesOutUntouched) {
  cmmReleasePtr<CpdfStextQuadsList> list(MakeList({{1, 2, 3, 4}, {5, 6, 7, 8}}));
  const StextRect sentinel{-9, -9, -9, -9};
  // With two boxes, 2 is the first invalid index, 3 is still inside the inline capacity and 16 is
  // just past it. The bound must be the count, not the capacity.
  for (int32_t index : {-1, 2, 3, 16, 1000000, INT32_MIN, INT32_MAX}) {
    StextRect out = sentinel;
    list->GetRect(index, &out);
    EXPECT_TRUE(SameRect(out, sentinel)) << "index " << index;
    EXPECT_EQ(list->GetRectPtr(index), nullptr) << "index " << index;
  }
  list->GetRect(0, nullptr);  // ignored
  StextRect out = sentinel;
  list->GetRect(1, &out);
  EXPECT_TRUE(SameRect(out, StextRect{5, 6, 7, 8}));
  ASSERT_NE(list->GetRectPtr(1), nullptr);
  EXPECT_TRUE(SameRect(*list->GetRectPtr(1), StextRect{5, 6, 7, 8}));
}

TEST(QuadList, GrowthKeepsEveryBoxInOrder) {
  cmmReleasePtr<CpdfStextQuadsList> list(CpdfStextQuadsList::Create());
  // Capacity grows in steps of 16, and only when a box no longer fits: 16 boxes stay inline, the
  // 17th moves them to a block of 32, the 33rd to 48 and the 49th to 64.
  const struct {
    int appendsUpTo;  // total count after this stage
    int32_t capacity;
    bool inlineStorage;
  } stages[] = {{16, 16, true}, {17, 32, false}, {32, 32, false}, {33, 48, false}, {48, 48, false},
                {49, 64, false}};
  int next = 0;
  for (const auto& stage : stages) {
    // next runs on across the stages, so one list goes through all the growth steps and boxes from
    // early stages are checked again after each later one.
    for (; next < stage.appendsUpTo; ++next) EXPECT_EQ(list->Append(Numbered(next)), next);
    EXPECT_EQ(list->GetCount(), stage.appendsUpTo);
    EXPECT_EQ(list->Capacity(), stage.capacity) << "after " << stage.appendsUpTo;
    EXPECT_EQ(list->UsesInlineStorage(), stage.inlineStorage) << "after " << stage.appendsUpTo;
    for (int i = 0; i < stage.appendsUpTo; ++i) {
      const StextRect* r = list->GetRectPtr(i);
      ASSERT_NE(r, nullptr);
      EXPECT_TRUE(SameRect(*r, Numbered(i))) << "box " << i << " after " << stage.appendsUpTo;
    }
    // The slot after the last box reads as null even when it is allocated, as with 17 boxes in a
    // capacity of 32.
    EXPECT_EQ(list->GetRectPtr(stage.appendsUpTo), nullptr);
  }
}

// An index below 0 or at or beyond the count means the end. The return value is the index where
// the box really went, not the one asked for.
TEST(QuadList, InsertAtOutOfRangeIndicesAppends) {
  cmmReleasePtr<CpdfStextQuadsList> list(MakeList({Numbered(0), Numbered(1)}));
  EXPECT_EQ(list->InsertAt(-5, Numbered(2)), 2);
  EXPECT_EQ(list->InsertAt(list->GetCount(), Numbered(3)), 3);
  EXPECT_EQ(list->InsertAt(100, Numbered(4)), 4);
  EXPECT_EQ(list->InsertAt(INT32_MIN, Numbered(5)), 5);
  ExpectRects({Numbered(0), Numbered(1), Numbered(2), Numbered(3), Numbered(4), Numbered(5)},
              list.Get());
}

TEST(QuadList, InsertAtMovesLaterBoxesUpAcrossGrowth) {
  // 16 boxes fill the inline storage; inserting at the front and in the middle
  // must move them into the heap block and shift them.
  Rects expected;
  for (int i = 0; i < 16; ++i) expected.push_back(Numbered(i));
  cmmReleasePtr<CpdfStextQuadsList> list(MakeList(expected));
  // The list is full, so this insertion has to grow the storage and shift all 16 boxes at once;
  // the later ones only shift.
  EXPECT_EQ(list->InsertAt(0, Numbered(100)), 0);
  expected.insert(expected.begin(), Numbered(100));
  EXPECT_EQ(list->InsertAt(8, Numbered(101)), 8);
  expected.insert(expected.begin() + 8, Numbered(101));
  // One of the list's own boxes, inserted again.
  EXPECT_EQ(list->InsertAt(1, list->At(17)), 1);
  // At this point index 17 is the last of 18 boxes, Numbered(15). vector::insert copes with a
  // reference to its own element, so the model needs no copy. The list ends up with 19 boxes,
  // within the capacity of 32.
  expected.insert(expected.begin() + 1, expected[17]);
  EXPECT_EQ(list->Capacity(), 32);
  ExpectRects(expected, list.Get());
}

TEST(QuadList, FindOverlapIsStrictOnBothAxes) {
  // The result is the index of the first box that shares an area with r, or -1. In "first of
  // several", boxes 1 and 2 both overlap x 22 to 28, and 1 wins. The empty box at 5 lies inside 0
  // to 10, so comparing opposite edges alone (0 < 5 and 5 < 10) would accept it; the shared span
  // from 5 to 5 has no width, so the answer must be -1.
  const struct {
    const char* name;
    Rects list;
    StextRect r;
    int32_t expected;
  } cases[] = {
      {"touching along x = 10", {{0, 10, 0, 10}}, {10, 20, 0, 10}, -1},
      {"touching along y = 10", {{0, 10, 0, 10}}, {0, 10, 10, 20}, -1},
      {"corner only", {{0, 10, 0, 10}}, {10, 20, 10, 20}, -1},
      {"overlap by a sliver", {{0, 10, 0, 10}}, {9.5f, 20, 9.5f, 20}, 0},
      {"inside", {{0, 100, 0, 100}}, {10, 20, 10, 20}, 0},
      {"around", {{10, 20, 10, 20}}, {0, 100, 0, 100}, 0},
      {"x overlaps, y apart", {{0, 10, 0, 10}}, {5, 15, 30, 40}, -1},
      {"first of several", {{0, 5, 0, 5}, {20, 30, 0, 10}, {25, 35, 0, 10}}, {22, 28, 2, 8}, 1},
      {"empty list", {}, {0, 10, 0, 10}, -1},
      {"empty box never overlaps", {{0, 10, 0, 10}}, {5, 5, 5, 5}, -1},
  };
  for (const auto& c : cases) {
    cmmReleasePtr<CpdfStextQuadsList> list(MakeList(c.list));
    EXPECT_EQ(FindOverlap(list.Get(), c.r), c.expected) << c.name;
    // NewObject hands over a reference that no holder manages here, hence the Release() at the end
    // of the loop body.
    VectorQuads* foreign = NewObject<VectorQuads>(c.list);
    EXPECT_EQ(FindOverlap(foreign, c.r), c.expected) << c.name << " (other implementation)";
    foreign->Release();
  }
  EXPECT_EQ(FindOverlap(nullptr, StextRect{0, 1, 0, 1}), -1);
}

TEST(QuadList, MergeFromCases) {
  const StextRect line0{0, 100, 0, 10}, line1{0, 100, 20, 30}, line2{0, 100, 40, 50};
  // Each row gives the return value and the target's contents separately, because false does not
  // always mean unchanged: in the last row two source boxes are already in when the third, at y
  // 200 to 210, finds nothing to overlap. At the front the smaller left edge leads, so 5 goes
  // before 10; at the back the smaller right edge goes first, so 40 goes before 50. On a tie the
  // target's box comes first.
  const struct {
    const char* name;
    Rects target;
    Rects source;
    bool result;
    Rects expected;
    // The end points expected of the merged target, following from its first and last boxes: {10,
    // 50, 20, 30} in last place gives (50, 25).
    TovPoint start, end;
  } cases[] = {
      {"empty source: refused, target unchanged",
       {line0}, {}, false, {line0}, {0, 5}, {100, 5}},
      {"source starts further left on the first line: its first box leads",
       {{10, 50, 0, 10}, {10, 50, 20, 30}},
       {{5, 30, 0, 10}, {10, 40, 20, 30}},
       true,
       {{5, 30, 0, 10}, {10, 50, 0, 10}, {10, 40, 20, 30}, {10, 50, 20, 30}},
       {5, 5}, {50, 25}},
      {"one box into one box, ending further right: behind",
       {{10, 50, 0, 10}}, {{20, 60, 0, 10}}, true,
       {{10, 50, 0, 10}, {20, 60, 0, 10}}, {10, 5}, {60, 5}},
      {"one box into one box, same right edge: behind (tie)",
       {{10, 50, 0, 10}}, {{20, 50, 0, 10}}, true,
       {{10, 50, 0, 10}, {20, 50, 0, 10}}, {10, 5}, {50, 5}},
      {"one box into one box, ending further left: in front",
       {{10, 50, 0, 10}}, {{0, 40, 0, 10}}, true,
       {{0, 40, 0, 10}, {10, 50, 0, 10}}, {0, 5}, {50, 5}},
      {"source wholly inside the middle line: start and end stay",
       {line0, line1, line2},
       {{10, 20, 20, 30}, {30, 40, 20, 30}},
       true,
       {line0, {10, 20, 20, 30}, {30, 40, 20, 30}, line1, line2},
       {0, 5}, {100, 45}},
      {"source starts on a line before the target",
       {line1},
       {line0, {0, 50, 20, 30}},
       true,
       {line0, {0, 50, 20, 30}, line1},
       {0, 5}, {100, 25}},
      {"source ends on a line after the target",
       {line0, line1},
       {{50, 100, 20, 30}, line2},
       true,
       {line0, {50, 100, 20, 30}, line1, line2},
       {0, 5}, {100, 45}},
      {"same first box: the target's stays first (tie on the left edge)",
       {{10, 50, 0, 10}, line1},
       {{10, 50, 0, 10}, {0, 60, 20, 30}},
       true,
       {{10, 50, 0, 10}, {10, 50, 0, 10}, {0, 60, 20, 30}, line1},
       {10, 5}, {100, 25}},
      {"runs that overlap at neither end: refused, target unchanged",
       {{0, 10, 0, 10}}, {{50, 60, 50, 60}, {70, 80, 50, 60}}, false,
       {{0, 10, 0, 10}}, {0, 5}, {10, 5}},
      {"overlap at the start only: refused, the leading boxes stay in",
       {line0, line1},
       {{10, 20, 0, 10}, {10, 20, 100, 110}, {10, 20, 200, 210}},
       false,
       {line0, {10, 20, 0, 10}, {10, 20, 100, 110}, line1},
       {0, 5}, {100, 25}},
  };
  for (const auto& c : cases) {
    // Adds the case name to failures reported inside ExpectRects, which would otherwise not tell
    // which row was running.
    SCOPED_TRACE(c.name);
    cmmReleasePtr<CpdfStextQuadsList> target(MakeList(c.target));
    cmmReleasePtr<CpdfStextQuadsList> source(MakeList(c.source));
    EXPECT_EQ(MergeFrom(target.Get(), source.Get()), c.result);
    ExpectRects(c.expected, target.Get());
    TovPoint start{}, end{};
    target->GetStartPoint(&start);
    target->GetEndPoint(&end);
    EXPECT_EQ(start.x, c.start.x);
    EXPECT_EQ(start.y, c.start.y);
    EXPECT_EQ(end.x, c.end.x);
    EXPECT_EQ(end.y, c.end.y);
    ExpectRects(c.source, source.Get());  // the source is only read

    // The same merge from another implementation of the interface.
    cmmReleasePtr<CpdfStextQuadsList> target2(MakeList(c.target));
    // A fresh target is needed because the first merge has changed the other one. Result and
    // contents must match those of the list-to-list merge.
    VectorQuads* foreign = NewObject<VectorQuads>(c.source);
    EXPECT_EQ(MergeFrom(target2.Get(), foreign), c.result);
    ExpectRects(c.expected, target2.Get());
    foreign->Release();
  }
}

TEST(QuadList, MergeFromRefusesAnEmptyTargetAndNulls) {
  cmmReleasePtr<CpdfStextQuadsList> empty(CpdfStextQuadsList::Create());
  cmmReleasePtr<CpdfStextQuadsList> source(MakeList({{0, 10, 0, 10}}));
  // With no box to overlap there is no place to merge at, so the source is not simply copied into
  // an empty target.
  EXPECT_FALSE(MergeFrom(empty.Get(), source.Get()));
  EXPECT_EQ(empty->GetCount(), 0);
  EXPECT_FALSE(MergeFrom(nullptr, source.Get()));
  EXPECT_FALSE(MergeFrom(source.Get(), nullptr));
  EXPECT_EQ(source->GetCount(), 1);
}

TEST(QuadList, MergeFromGrowsTheTargetAndSurvivesMergingIntoItself) {
  // 15 boxes on one line, merged with a 10-box source over the same line: the
  // target leaves its inline storage in the middle of the merge.
  Rects line;
  // Box i spans 10i to 10i + 8, so the last one ends at 148 and neighbours are 2 apart.
  for (int i = 0; i < 15; ++i) line.push_back({10.0f * i, 10.0f * i + 8, 0, 10});
  Rects inner;
  // Each source box lies strictly inside the target box of the same index, the last spanning 92 to
  // 96. The outer ends of the merged list must therefore stay at 0 and 148.
  for (int i = 0; i < 10; ++i) inner.push_back({10.0f * i + 2, 10.0f * i + 6, 2, 8});
  cmmReleasePtr<CpdfStextQuadsList> target(MakeList(line));
  cmmReleasePtr<CpdfStextQuadsList> source(MakeList(inner));
  EXPECT_TRUE(MergeFrom(target.Get(), source.Get()));
  // 15 + 10 = 25 boxes pass the 16 inline slots, so one growth step to 32 takes place during the
  // merge.
  EXPECT_EQ(target->GetCount(), 25);
  EXPECT_EQ(target->Capacity(), 32);
  TovPoint start{}, end{};
  target->GetStartPoint(&start);
  target->GetEndPoint(&end);
  EXPECT_EQ(start.x, 0.0f);
  EXPECT_EQ(end.x, 148.0f);

  // A list merged with itself reads its own boxes while it grows: the result
  // is only defined to be memory-safe and to keep its outer ends.
  cmmReleasePtr<CpdfStextQuadsList> self(MakeList(line));
  EXPECT_TRUE(MergeFrom(self.Get(), self.Get()));
  // 15 + 15: the boxes put in during the merge must not be taken as further source boxes, or the
  // count would go beyond 30.
  EXPECT_EQ(self->GetCount(), 30);
  self->GetStartPoint(&start);
  self->GetEndPoint(&end);
  EXPECT_EQ(start.x, 0.0f);
  EXPECT_EQ(end.x, 148.0f);
}

}  // namespace
