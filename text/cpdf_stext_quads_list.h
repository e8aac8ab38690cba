// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfStextQuadsList: a run of text boxes (StextRect) in reading order, the
// carrier of text selections and of the marked area of text-markup
// annotations.
//
// The list is read-only through ITovStextQuadList; the module fills it with
// InsertAt/Append before handing it out. Up to 16 boxes live inline in the
// object; beyond that the storage moves to a heap block that grows by 16
// boxes at a time.
//
// The changing operations (InsertAt, Append, Grow, MergeFrom) never throw and
// own no C++ object with a destructor, so they may be called from inside
// engine work (EngineTry), e.g. while the engine's quad points are read.
#ifndef TOVPDF_TEXT_CPDF_STEXT_QUADS_LIST_H
#define TOVPDF_TEXT_CPDF_STEXT_QUADS_LIST_H

#include <cstdint>

#include "object/base_object.h"
#include "object/class_names.h"
#include "tovpdf/tovpdf.h"

class CpdfStextQuadsList
    : public cmmBaseObject<CpdfStextQuadsList, ITovStextQuadList, &glszBNCpdfStextQuadsList> {
 public:
  // Boxes held without a heap block, and the step by which storage grows.
  static constexpr int32_t kInlineCapacity = 16;
  static constexpr int32_t kGrowStep = 16;

  CpdfStextQuadsList() noexcept;
  ~CpdfStextQuadsList() override;
  CpdfStextQuadsList(const CpdfStextQuadsList&) = delete;
  CpdfStextQuadsList& operator=(const CpdfStextQuadsList&) = delete;

  // A new empty list: count 1, heap-owned. Throws std::bad_alloc like every
  // object creation (NewObject).
  static CpdfStextQuadsList* Create();
  // The same, but null when memory is exhausted (for engine work).
  static CpdfStextQuadsList* TryCreate() noexcept;

  // ITovStextQuadList
  // Left edge of the first box at its vertical middle; (0, 0) when empty.
  // A null out is ignored.
  void GetStartPoint(TovPoint* out) override;
  // Right edge of the last box at its vertical middle; (0, 0) when empty.
  void GetEndPoint(TovPoint* out) override;
  int32_t GetCount() override;
  // Copies box `index` into out. An index outside 0..count-1, or a null out,
  // leaves out untouched.
  void GetRect(int32_t index, StextRect* out) override;
  // The box in the list's storage, valid until the list changes; null when
  // index is outside 0..count-1.
  const StextRect* GetRectPtr(int32_t index) override;

  // Inserts r so that it stands at `index` (later boxes move up by one); an
  // index below 0 or at/after the count appends. Returns the index used, or
  // -1 when the storage could not grow (memory exhausted, or the count would
  // exceed INT32_MAX); the list is then unchanged.
  int32_t InsertAt(int32_t index, StextRect r) noexcept;
  // InsertAt(count, r).
  int32_t Append(StextRect r) noexcept;
  // Enlarges the storage by kGrowStep boxes, keeping the held boxes and their
  // order. False (and nothing changed) when memory is exhausted.
  bool Grow() noexcept;

  int32_t Count() const noexcept { return count_; }
  int32_t Capacity() const noexcept { return capacity_; }
  // True while the boxes live in the inline storage.
  bool UsesInlineStorage() const noexcept { return items_ == inline_; }
  // Box i, 0 <= i < Count() (unchecked; for the module's own loops).
  const StextRect& At(int32_t i) const noexcept { return items_[i]; }

 private:
  int32_t capacity_ = kInlineCapacity;
  int32_t count_ = 0;
  StextRect* items_;
  StextRect inline_[kInlineCapacity];
};

// Index of the first box of `list` that overlaps r, or -1 (also for an empty
// or null list). Works through the interface only (GetCount, GetRectPtr), so
// the list may be any implementation. The overlap is strict on both axes:
// boxes that only share an edge do not overlap.
int32_t FindOverlap(ITovStextQuadList* list, StextRect r);

// Splices the boxes of `source` into `target` (used to widen a selection over
// the text marks it touches): the source's first box goes in front of the
// target's first when the source starts earlier, its last box behind the
// target's last when it ends later, and the boxes between go in after the
// start position. Only the first and last boxes of the result are meaningful.
// Returns false when:
//  * source or target is null or empty, or no target box overlaps the
//    source's first box and no source box the target's first: the target is
//    unchanged;
//  * likewise at the end (source's last box, target's last box), or memory
//    ran out: the source's boxes already inserted stay in the target.
bool MergeFrom(CpdfStextQuadsList* target, ITovStextQuadList* source);

#endif
