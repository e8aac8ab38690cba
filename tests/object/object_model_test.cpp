// SPDX-License-Identifier: AGPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "object/base_object.h"
#include "object/class_names.h"
#include "object/cmm_lock.h"
#include "object/holders.h"
#include "object/strings.h"

namespace {

// The protected destructor keeps code that holds the interface from deleting the object; it has to
// go through Release.
struct ITestThing : IBaseObject {
  virtual int32_t Value() = 0;

 protected:
  virtual ~ITestThing() = default;
};

// The class's identity is this pointer, not its text. The template takes the variable's address,
// so it needs static storage.
const tovchar_t* const glszBNTestThing = u"TestThing";
// Counts destructor runs. It is shared, so each test that reads it sets it to 0 first.
int gDestroyed = 0;

class TestThing : public cmmBaseObject<TestThing, ITestThing, &glszBNTestThing> {
 public:
  int32_t Value() override { return 7; }
  ~TestThing() override { ++gDestroyed; }
};

// NewObject hands over a count of 1, and AddRef and Release return the new count.
TEST(BaseObject, CountsAndDestroysOnLastRelease) {
  gDestroyed = 0;
  TestThing* t = NewObject<TestThing>();
  EXPECT_EQ(t->AddRef(), 2);
  EXPECT_EQ(t->Release(), 1);
  EXPECT_EQ(gDestroyed, 0);
  EXPECT_EQ(t->Release(), 0);
  EXPECT_EQ(gDestroyed, 1);
}

TEST(BaseObject, NotHeapOwnedIsNeverDestroyed) {
  gDestroyed = 0;
  TestThing* t = new TestThing;  // count 1, heap-owned flag clear
  EXPECT_EQ(t->Release(), 0);
  EXPECT_EQ(t->Release(), -1);  // below 0 destroys nothing either
  EXPECT_EQ(gDestroyed, 0);
  // Release does not destroy an object made with plain new, so the test has to delete it.
  delete t;
}

TEST(BaseObject, IsClassComparesPointersNotTexts) {
  TestThing* t = NewObject<TestThing>();
  // Same text at another address: a comparison of texts would wrongly accept it.
  const tovchar_t copy[] = u"TestThing";
  EXPECT_TRUE(t->IsClass(t->GetClassName()));
  EXPECT_FALSE(t->IsClass(copy));
  EXPECT_FALSE(t->IsClass(nullptr));
  EXPECT_EQ(t->GetClassName(), glszBNTestThing);
  t->Release();
}

TEST(BaseObject, ReleaseFromManyThreadsDestroysOnce) {
  gDestroyed = 0;
  TestThing* t = NewObject<TestThing>();
  // 1 + 799 references are 800, exactly the 8 threads times 100 releases, so the count reaches 0
  // on the very last release, whichever thread makes it.
  for (int i = 0; i < 799; ++i) t->AddRef();
  std::vector<std::thread> threads;
  for (int k = 0; k < 8; ++k)
    threads.emplace_back([t] {
      for (int i = 0; i < 100; ++i) t->Release();
    });
  // The counter is a plain int, so it is read after the joins.
  for (auto& th : threads) th.join();
  EXPECT_EQ(gDestroyed, 1);
}

TEST(ClassNames, TextsEqualTheClassNames) {
  const struct {
    const tovchar_t* global;
    const char16_t* text;
  } cases[] = {
      {glszBNCTovpdfModule, u"CTovpdfModule"},   {glszBNCpdfDocument, u"CpdfDocument"},
      {glszBNCpdfPage, u"CpdfPage"},             {glszBNCpdfBitmap, u"CpdfBitmap"},
      {glszBNCpdfInkAnnot, u"CpdfInkAnnot"},     {glszBNCpdfdAnnotList, u"CpdfdAnnotList"},
      {glszBNCpdfStextAnnot, u"CpdfStextAnnot"}, {glszBNCpdfStextPage, u"CpdfStextPage"},
      {glszBNCpdfStextQuadsList, u"CpdfStextQuadsList"},
  };
  // Wrapped in strings to compare the texts; the bare pointers would compare addresses. IsClass
  // goes by pointer and would not notice a wrong text.
  for (const auto& c : cases) EXPECT_EQ(std::u16string(c.global), std::u16string(c.text));
}

TEST(DeletePtr, ResetFreesOnceAndEmptyResetIsHarmless) {
  cmmDeletePtr<tovchar_t> holder;
  holder.Reset();  // empty: nothing
  holder.Assign(DupWide(u"abc"));
  ASSERT_TRUE(holder);
  holder.Reset();
  EXPECT_EQ(holder.Get(), nullptr);
  holder.Reset();
  EXPECT_EQ(holder.Get(), nullptr);
}

TEST(ReleasePtr, ReleasesExactlyOnce) {
  gDestroyed = 0;
  TestThing* t = NewObject<TestThing>();
  t->AddRef();  // the test's own reference
  {
    // The holder takes over the reference from NewObject without adding one: the count is 2 here
    // and 1 after the first Reset. The second Reset and the holder's destructor must then release
    // nothing.
    cmmReleasePtr<TestThing> holder(t);
    holder.Reset();
    EXPECT_EQ(t->RefCount(), 1);
    holder.Reset();
  }
  EXPECT_EQ(t->RefCount(), 1);
  EXPECT_EQ(gDestroyed, 0);
  t->Release();
  EXPECT_EQ(gDestroyed, 1);
}

TEST(ReleasePtr, HoldsInterfacePointers) {
  // The interface's destructor is protected, so the holder can end the object's life through
  // Release but not with delete.
  gDestroyed = 0;
  { cmmReleasePtr<ITestThing> holder(NewObject<TestThing>()); }
  EXPECT_EQ(gDestroyed, 1);
}

TEST(CmmLock, UnlockWithoutLockChangesNothing) {
  cmmLock lock;
  lock.Unlock();
  EXPECT_EQ(lock.Count(), 0);
  // A stray unlock must not leave the next lock/unlock pair holding the lock.
  lock.Lock();
  lock.Unlock();
  std::atomic<bool> got{false};
  // The lock is recursive, so this thread could take it again even if it were still held. Another
  // thread is needed to show that it is free; if it were not, the join would hang.
  std::thread other([&] {
    cmmAutoLock guard(lock);
    got = true;
  });
  other.join();
  EXPECT_TRUE(got);
}

TEST(CmmLock, CountsRecursiveLocks) {
  cmmLock lock;
  {
    cmmAutoLock a(lock);
    cmmAutoLock b(lock);
    EXPECT_EQ(lock.Count(), 2);
  }
  EXPECT_EQ(lock.Count(), 0);
}

TEST(CmmLock, AutoLockUnlocksWhenAnExceptionLeaves) {
  cmmLock lock;
  try {
    cmmAutoLock guard(lock);
    // Unwinding runs the guard's destructor, which must bring the count back to 0.
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(lock.Count(), 0);
}

TEST(Strings, DupWide) {
  // Null gives an empty string of its own, not null, unlike WideToMultiByte below.
  cmmDeletePtr<tovchar_t> a(DupWide(nullptr));
  EXPECT_EQ(a.Get()[0], 0);
  cmmDeletePtr<tovchar_t> b(DupWide(u""));
  EXPECT_EQ(b.Get()[0], 0);
  cmmDeletePtr<tovchar_t> c(DupWide(u"x\u00E9"));
  EXPECT_EQ(std::u16string(c.Get()), u"x\u00E9");
}

TEST(Strings, WideToMultiByte) {
  cmmDeletePtr<char> empty(WideToMultiByte(u""));
  ASSERT_NE(empty.Get(), nullptr);
  EXPECT_EQ(empty.Get()[0], 0);
  cmmDeletePtr<char> path(WideToMultiByte(u"/tmp/\u00E9.pdf"));
  // The result is UTF-8: U+00E9 becomes the two bytes C3 A9.
  EXPECT_STREQ(path.Get(), "/tmp/\xC3\xA9.pdf");
  EXPECT_EQ(WideToMultiByte(nullptr), nullptr);
}

TEST(Strings, CopyWideBounded) {
  tovchar_t buf[4] = {u'x', u'x', u'x', u'x'};
  // The size includes the terminator, so "abc" needs 4. With 3 the copy fails and leaves an empty
  // string, not a shortened one.
  EXPECT_TRUE(CopyWideBounded(buf, 4, u"abc"));
  EXPECT_EQ(std::u16string(buf), u"abc");
  EXPECT_FALSE(CopyWideBounded(buf, 3, u"abc"));
  EXPECT_EQ(buf[0], 0);
  EXPECT_FALSE(CopyWideBounded(buf, 0, u"a"));
}

}  // namespace
