// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfdAnnotList: a read-only, reference-counted list of annotations handed
// to the host (the text marks that a text selection touches). Each element
// carries one reference owned by the list, so the annotations stay alive while
// the list does, also after they were removed from their page or the page is
// gone.
//
// The module fills a list with Append while it is still private to it and then
// hands it over with its one reference; after that it never changes.
#ifndef TOVPDF_ANNOT_CPDFD_ANNOT_LIST_H
#define TOVPDF_ANNOT_CPDFD_ANNOT_LIST_H

#include <cstdint>
#include <vector>

#include "object/base_object.h"
#include "object/class_names.h"
#include "tovpdf/tovpdf.h"

class CpdfdAnnotList : public cmmBaseObject<CpdfdAnnotList, ITovAnnotList, &glszBNCpdfdAnnotList> {
 public:
  CpdfdAnnotList() = default;
  // Releases every annotation, in list order.
  ~CpdfdAnnotList() override;
  CpdfdAnnotList(const CpdfdAnnotList&) = delete;
  CpdfdAnnotList& operator=(const CpdfdAnnotList&) = delete;

  // A new empty list: count 1, heap-owned. Throws std::bad_alloc like every
  // object creation.
  static CpdfdAnnotList* Create();

  // ITovAnnotList
  int32_t GetAnnotCount() override;
  // The annotation at index with one reference added for the caller; null
  // when index is below 0 or not below the count.
  ITovAnnot* GetAnnot(int32_t index) override;

  // Adds one reference to annot and appends it. False, with no reference
  // added, for a null annotation or when memory ran out.
  bool Append(ITovAnnot* annot) noexcept;

 private:
  std::vector<ITovAnnot*> annots_;
};

#endif
