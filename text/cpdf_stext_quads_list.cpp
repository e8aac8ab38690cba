// SPDX-License-Identifier: AGPL-3.0-or-later
#include "text/cpdf_stext_quads_list.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

CpdfStextQuadsList::CpdfStextQuadsList() noexcept : items_(inline_) {}

CpdfStextQuadsList::~CpdfStextQuadsList() {
  if (items_ != inline_) delete[] items_;
}

CpdfStextQuadsList* CpdfStextQuadsList::Create() { return NewObject<CpdfStextQuadsList>(); }

CpdfStextQuadsList* CpdfStextQuadsList::TryCreate() noexcept {
  CpdfStextQuadsList* list = new (std::nothrow) CpdfStextQuadsList;
  if (list != nullptr) list->SetHeapOwned();
  return list;
}

void CpdfStextQuadsList::GetStartPoint(TovPoint* out) {
  if (out == nullptr) return;
  if (count_ == 0) {
    *out = TovPoint{0.0f, 0.0f};
    return;
  }
  const StextRect& first = items_[0];
  *out = TovPoint{first.left, (first.top + first.bottom) * 0.5f};
}

void CpdfStextQuadsList::GetEndPoint(TovPoint* out) {
  if (out == nullptr) return;
  if (count_ == 0) {
    *out = TovPoint{0.0f, 0.0f};
    return;
  }
  const StextRect& last = items_[count_ - 1];
  *out = TovPoint{last.right, (last.top + last.bottom) * 0.5f};
}

int32_t CpdfStextQuadsList::GetCount() { return count_; }

void CpdfStextQuadsList::GetRect(int32_t index, StextRect* out) {
  // The interface leaves an index outside the list unanswered; reading past
  // the held boxes is never right, so such a call changes nothing.
  if (out == nullptr || index < 0 || index >= count_) return;
  *out = items_[index];
}

const StextRect* CpdfStextQuadsList::GetRectPtr(int32_t index) {
  if (index < 0 || index >= count_) return nullptr;
  return &items_[index];
}

bool CpdfStextQuadsList::Grow() noexcept {
  if (capacity_ > std::numeric_limits<int32_t>::max() - kGrowStep) return false;
  const int32_t newCapacity = capacity_ + kGrowStep;
  StextRect* block = new (std::nothrow) StextRect[static_cast<size_t>(newCapacity)];
  if (block == nullptr) return false;
  if (count_ > 0) std::memcpy(block, items_, sizeof(StextRect) * static_cast<size_t>(count_));
  if (items_ != inline_) delete[] items_;
  items_ = block;
  capacity_ = newCapacity;
  return true;
}

int32_t CpdfStextQuadsList::InsertAt(int32_t index, StextRect r) noexcept {
  // r is a copy: a caller may pass one of this list's own boxes, which Grow
  // would move away.
  if (index < 0 || index >= count_) index = count_;
  if (count_ == std::numeric_limits<int32_t>::max()) return -1;
  if (count_ + 1 > capacity_ && !Grow()) return -1;
  std::memmove(items_ + index + 1, items_ + index,
               sizeof(StextRect) * static_cast<size_t>(count_ - index));
  items_[index] = r;
  ++count_;
  return index;
}

int32_t CpdfStextQuadsList::Append(StextRect r) noexcept { return InsertAt(count_, r); }

int32_t FindOverlap(ITovStextQuadList* list, StextRect r) {
  if (list == nullptr) return -1;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    const StextRect* p = list->GetRectPtr(i);
    if (p == nullptr) continue;
    if (std::min(p->right, r.right) > std::max(p->left, r.left) &&
        std::min(p->bottom, r.bottom) > std::max(p->top, r.top))
      return i;
  }
  return -1;
}

namespace {

// Source box k by value, or false when the source does not give one.
bool SourceRect(ITovStextQuadList* source, int32_t k, StextRect* out) {
  const StextRect* p = source->GetRectPtr(k);
  if (p == nullptr) return false;
  *out = *p;
  return true;
}

// p + k as an insertion index; a sum beyond the int32 range appends.
int32_t OffsetIndex(int32_t p, int32_t k) {
  const int64_t sum = static_cast<int64_t>(p) + k;
  return sum > std::numeric_limits<int32_t>::max() ? -1 : static_cast<int32_t>(sum);
}

}  // namespace

// Failure before the first insertion leaves the target unchanged (empty
// source or target, no overlap at the start). Once the source's leading boxes
// are in, a later failure (no overlap at the end, memory exhausted) keeps
// them: the caller drops the list in that case.
bool MergeFrom(CpdfStextQuadsList* target, ITovStextQuadList* source) {
  if (target == nullptr || source == nullptr) return false;
  const int32_t m = source->GetCount();
  if (m < 1) return false;
  // The start and end rules compare with the target's first and last boxes.
  if (target->Count() < 1) return false;

  StextRect first;
  if (!SourceRect(source, 0, &first)) return false;
  int32_t p;
  const int32_t i = FindOverlap(target, first);
  if (i < 0) {
    if (FindOverlap(source, target->At(0)) < 0) return false;
    p = 0;  // the source starts before the target
  } else if (i > 0) {
    p = i;
  } else {
    // On a tie the target's first box stays first.
    p = first.left >= target->At(0).left ? 1 : 0;
  }

  for (int32_t k = 0; k + 1 < m; ++k) {
    StextRect r;
    if (!SourceRect(source, k, &r)) return false;
    if (target->InsertAt(OffsetIndex(p, k), r) < 0) return false;
  }

  StextRect last;
  if (!SourceRect(source, m - 1, &last)) return false;
  const int32_t n = target->Count();
  int32_t q;
  const int32_t j = FindOverlap(target, last);
  if (j < 0) {
    if (FindOverlap(source, target->At(n - 1)) < 0) return false;
    q = n;  // the source ends after the target
  } else if (j < n - 1) {
    q = j;
  } else {
    // On a tie the source's last box becomes last.
    q = last.right >= target->At(n - 1).right ? n : n - 1;
  }
  return target->InsertAt(q, last) >= 0;
}
