// SPDX-License-Identifier: AGPL-3.0-or-later
// The quad list when memory runs out: its storage and its objects come from
// the nothrow allocation forms, which this program can make fail on demand.
#include <gtest/gtest.h>

#include <new>

#include "object/holders.h"
#include "text/cpdf_stext_quads_list.h"

namespace {
bool gFailNothrow = false;
}  // namespace

// Replacements of the nothrow forms: they fail while gFailNothrow is set and
// otherwise take memory from the ordinary forms, which the matching deletes
// (not replaced here) free.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (gFailNothrow) return nullptr;
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (gFailNothrow) return nullptr;
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

StextRect Numbered(int i) {
  const float f = static_cast<float>(i);
  return StextRect{f, f + 1, f, f + 1};
}

class NothrowFailure {
 public:
  NothrowFailure() { gFailNothrow = true; }
  ~NothrowFailure() { gFailNothrow = false; }
};

TEST(QuadListOutOfMemory, InsertAtFailsAndLeavesTheListUnchanged) {
  cmmReleasePtr<CpdfStextQuadsList> list(CpdfStextQuadsList::Create());
  for (int i = 0; i < 16; ++i) ASSERT_EQ(list->Append(Numbered(i)), i);
  {
    NothrowFailure failing;
    EXPECT_EQ(list->InsertAt(0, Numbered(99)), -1);
    EXPECT_EQ(list->Append(Numbered(99)), -1);
    EXPECT_FALSE(list->Grow());
  }
  EXPECT_EQ(list->GetCount(), 16);
  EXPECT_EQ(list->Capacity(), 16);
  EXPECT_TRUE(list->UsesInlineStorage());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(list->GetRectPtr(i)->left, static_cast<float>(i));

  // Memory is back: the list grows as usual.
  EXPECT_EQ(list->InsertAt(0, Numbered(99)), 0);
  EXPECT_EQ(list->GetCount(), 17);
  EXPECT_EQ(list->GetRectPtr(16)->left, 15.0f);
}

TEST(QuadListOutOfMemory, MergeFromReportsFailure) {
  cmmReleasePtr<CpdfStextQuadsList> target(CpdfStextQuadsList::Create());
  for (int i = 0; i < 16; ++i) target->Append({10.0f * i, 10.0f * i + 8, 0, 10});
  cmmReleasePtr<CpdfStextQuadsList> source(CpdfStextQuadsList::Create());
  source->Append({2, 6, 2, 8});
  NothrowFailure failing;
  EXPECT_FALSE(MergeFrom(target.Get(), source.Get()));
  EXPECT_EQ(target->GetCount(), 16);
}

TEST(QuadListOutOfMemory, TryCreateGivesNull) {
  {
    NothrowFailure failing;
    EXPECT_EQ(CpdfStextQuadsList::TryCreate(), nullptr);
  }
  CpdfStextQuadsList* list = CpdfStextQuadsList::TryCreate();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->RefCount(), 1);
  EXPECT_EQ(list->Release(), 0);  // heap-owned: destroyed
}

}  // namespace
