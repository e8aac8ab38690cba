// SPDX-License-Identifier: AGPL-3.0-or-later
// PageMarks: the text marks of a page (highlights, underlines, strike-outs)
// as a page's structured text needs them to widen a selection over the marks
// it touches. The layer that keeps a page's annotations gives them through
// this interface, so that the text needs nothing of that layer.
#ifndef TOVPDF_TEXT_PAGE_MARKS_H
#define TOVPDF_TEXT_PAGE_MARKS_H

#include <vector>

#include "tovpdf/tovpdf.h"

namespace tov::text {

// One mark: its annotation and its marked rectangles (both borrowed).
struct TextMark {
  ITovAnnot* annot;
  ITovStextQuadList* quads;
};

class PageMarks {
 public:
  // The page's text marks in the page's order: plain pointers, valid while
  // the page's list of annotations is unchanged. Throws std::bad_alloc.
  virtual std::vector<TextMark> Marks() const = 0;
  // A new list of annots, in order, holding a reference on each; the caller
  // owns its one reference. Throws std::bad_alloc.
  virtual ITovAnnotList* NewList(const std::vector<ITovAnnot*>& annots) const = 0;

 protected:
  PageMarks() = default;
  ~PageMarks() = default;
  PageMarks(const PageMarks&) = default;
  PageMarks& operator=(const PageMarks&) = default;
};

}  // namespace tov::text

#endif
