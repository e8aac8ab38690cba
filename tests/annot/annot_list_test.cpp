// SPDX-License-Identifier: AGPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annot/annot_types.h"
#include "annot/cpdf_annot_base.h"
#include "annot/cpdfd_annot_list.h"
#include "object/holders.h"

namespace {

// Tests the annotation list's reference counting and the fixed slots of the annotation base. The
// annotation class used here writes its id to this vector from its destructor and counts its
// Release calls, so a test can tell the death of an object from the number of times it was let go.
// The vector is shared by the tests and outlives them, so a test that compares it clears it first.
std::vector<int> gDestroyed;  // ids of destroyed test annotations, in order

const tovchar_t* const glszBNTestAnnot = u"TestAnnot";

// The smallest annotation: the shared fixed slots from CpdfAnnotBase, its own
// id, and a count of its releases.
class TestAnnot : public CpdfAnnotBase<TestAnnot, ITovAnnot, &glszBNTestAnnot> {
 public:
  explicit TestAnnot(int id) : id_(id) {}
  ~TestAnnot() override { gDestroyed.push_back(id_); }

  int32_t Release() override {
    // Counted before the base runs, because the base's last Release destroys the object and this
    // member with it.
    ++releases;
    return CpdfAnnotBase::Release();
  }
  int32_t GetType() override { return TOV_ANNOT_HIGHLIGHT; }
  const char* GetTypeName() override { return kTextMarkupTypeName; }
  ITovInkAnnot* AsInk() override { return nullptr; }
  ITovStextAnnot* AsStext() override { return nullptr; }
  int32_t Serialize(uint32_t*, uint32_t) override { return -1; }
  bool Load(fz_context*, pdf_annot*) noexcept override { return false; }
  tov::annot::AnnotIdContent IdContent() const noexcept override { return {}; }

  int releases = 0;

 private:
  int id_;
};

TEST(AnnotList, EmptyList) {
  cmmReleasePtr<CpdfdAnnotList> list(CpdfdAnnotList::Create());
  EXPECT_EQ(list->GetAnnotCount(), 0);
  EXPECT_EQ(list->GetAnnot(0), nullptr);
  EXPECT_EQ(list->GetAnnot(-1), nullptr);
  EXPECT_EQ(list->GetClassName(), glszBNCpdfdAnnotList);
  EXPECT_EQ(std::u16string(list->GetClassName()), u"CpdfdAnnotList");
  EXPECT_TRUE(list->IsClass(glszBNCpdfdAnnotList));
  EXPECT_EQ(list->RefCount(), 1);
  // A null is refused outright; the count below shows that no empty entry was stored for it.
  EXPECT_FALSE(list->Append(nullptr));
  EXPECT_EQ(list->GetAnnotCount(), 0);
}

TEST(AnnotList, KeepsItsAnnotationsAliveAndReleasesEachOnceInOrder) {
  gDestroyed.clear();
  TestAnnot* a[3] = {NewObject<TestAnnot>(0), NewObject<TestAnnot>(1), NewObject<TestAnnot>(2)};
  CpdfdAnnotList* list = CpdfdAnnotList::Create();
  for (TestAnnot* t : a) {
    ASSERT_TRUE(list->Append(t));
    // Creation gives a count of 1 and Append adds the list's own reference.
    EXPECT_EQ(t->RefCount(), 2);
  }
  // The makers drop their references: the list's keep the objects.
  for (TestAnnot* t : a) t->Release();
  EXPECT_TRUE(gDestroyed.empty());
  EXPECT_EQ(list->GetAnnotCount(), 3);

  for (int i = 0; i < 3; ++i) {
    ITovAnnot* got = list->GetAnnot(i);
    EXPECT_EQ(got, a[i]);
    EXPECT_EQ(a[i]->RefCount(), 2);  // one for the caller
    got->Release();
    EXPECT_EQ(a[i]->RefCount(), 1);
  }
  EXPECT_EQ(list->GetAnnot(3), nullptr);
  EXPECT_EQ(list->GetAnnot(-1), nullptr);

  // A host reference keeps the middle one alive past the list.
  a[1]->AddRef();
  // By now each object has counted two releases, the maker's and the one after GetAnnot. Zeroing
  // them means that the 1 expected below can come only from the list's end.
  for (TestAnnot* t : a) t->releases = 0;
  EXPECT_EQ(list->Release(), 0);
  // Object 1 had a count of 2 after AddRef, so the list's release leaves it at 1 and its
  // destructor does not run yet.
  EXPECT_EQ(gDestroyed, (std::vector<int>{0, 2}));
  EXPECT_EQ(a[1]->releases, 1);
  EXPECT_EQ(a[1]->RefCount(), 1);
  EXPECT_EQ(a[1]->GetType(), TOV_ANNOT_HIGHLIGHT);  // still usable
  a[1]->Release();
  EXPECT_EQ(gDestroyed, (std::vector<int>{0, 2, 1}));
}

TEST(AnnotList, TheSameAnnotationTwiceHoldsTwoReferences) {
  gDestroyed.clear();
  TestAnnot* t = NewObject<TestAnnot>(7);
  CpdfdAnnotList* list = CpdfdAnnotList::Create();
  ASSERT_TRUE(list->Append(t));
  ASSERT_TRUE(list->Append(t));
  t->Release();
  // Creation and two appends make 3, and the maker's release leaves the list's 2.
  EXPECT_EQ(t->RefCount(), 2);
  list->Release();
  // A single entry: the first of the list's two releases must not destroy the object.
  EXPECT_EQ(gDestroyed, (std::vector<int>{7}));
}

TEST(AnnotBase, FixedSlots) {
  TestAnnot* t = NewObject<TestAnnot>(0);
  // The slots are called through the interface pointer, as a host would reach them.
  ITovAnnot* annot = t;
  EXPECT_EQ(annot->Reserved6(), nullptr);
  annot->Reserved10();
  const TovReserved16 zero = annot->Reserved11();
  for (uint8_t b : zero.bytes) EXPECT_EQ(b, 0);
  t->Release();
}

}  // namespace
