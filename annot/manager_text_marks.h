// SPDX-License-Identifier: AGPL-3.0-or-later
// ManagerTextMarks: the text marks of an annotation manager's list, as the
// page's structured text takes them (text/page_marks.h).
#ifndef TOVPDF_ANNOT_MANAGER_TEXT_MARKS_H
#define TOVPDF_ANNOT_MANAGER_TEXT_MARKS_H

#include <vector>

#include "annot/module_annotation.h"
#include "text/page_marks.h"

namespace tov::annot {

class ManagerTextMarks final : public tov::text::PageMarks {
 public:
  // list: the manager's list of annotations (borrowed, outlives this).
  explicit ManagerTextMarks(const std::vector<ModuleAnnotation*>& list) noexcept : list_(list) {}

  // The listed annotations that mark text, with their marked rectangles.
  std::vector<tov::text::TextMark> Marks() const override;
  // A CpdfdAnnotList of annots.
  ITovAnnotList* NewList(const std::vector<ITovAnnot*>& annots) const override;

 private:
  const std::vector<ModuleAnnotation*>& list_;
};

}  // namespace tov::annot

#endif
