// SPDX-License-Identifier: AGPL-3.0-or-later
#include "annot/manager_text_marks.h"

#include <new>

#include "annot/cpdfd_annot_list.h"
#include "object/holders.h"

namespace tov::annot {

std::vector<tov::text::TextMark> ManagerTextMarks::Marks() const {
  std::vector<tov::text::TextMark> marks;
  for (const ModuleAnnotation* annot : list_) {
    // The marked rectangles: text marks only.
    ITovStextQuadList* quads = annot->MarkedQuads();
    // No reference is taken here, so the pair is good only while its annotation lives.
    if (quads != nullptr) marks.push_back({annot->Interface(), quads});
  }
  return marks;
}

ITovAnnotList* ManagerTextMarks::NewList(const std::vector<ITovAnnot*>& annots) const {
  // The holder releases the half-filled list, and the references it took, if the loop throws.
  cmmReleasePtr<CpdfdAnnotList> list(CpdfdAnnotList::Create());
  // Append refuses a null entry too, so one ends in the same exception.
  for (ITovAnnot* annot : annots)
    if (!list->Append(annot)) throw std::bad_alloc();
  // The list's single reference passes to the caller.
  return list.Detach();
}

}  // namespace tov::annot
