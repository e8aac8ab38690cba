// SPDX-License-Identifier: AGPL-3.0-or-later
// Text marks on a fixture page, for the structured-text tests.
//
// A mark is written into the fixture PDF (a Highlight, Underline, StrikeOut or
// Ink annotation, with /QuadPoints from its page-space boxes) and, when the
// page load made no annotation objects from it, stood in for by a small test
// object with the same type and boxes, pushed into the page's annotation list
// the way the page load appends its own. Tests read the marks back through
// the page's annotation manager, so they check the page's real annotation
// objects whenever the page load makes them.
//
// The stand-in for a text mark reports the class name of the module's
// text-markup class (the very pointer, as IsClass compares pointers) and its
// boxes as its marked rectangles, the ink stand-in the name of the ink class;
// ImposterMark has a name of its own and marks nothing.
#ifndef TOVPDF_TESTS_TEXT_FAKE_MARKS_H
#define TOVPDF_TESTS_TEXT_FAKE_MARKS_H

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "object/base_object.h"
#include "object/class_names.h"
#include "object/holders.h"
#include "annot/module_annotation.h"
#include "page/cpdf_page.h"
#include "text/cpdf_stext_quads_list.h"
#include "tovpdf/tovpdf.h"

namespace tovtest {

// The body of both text-mark stand-ins below, which differ in the class
// name they report (Name) and in what they mark.
template <class Self, const tovchar_t* const* Name>
class StextMarkStub : public cmmBaseObject<Self, ITovStextAnnot, Name>, public tov::annot::ModuleAnnotation {
 public:
  StextMarkStub(int32_t type, const std::vector<StextRect>& rects)
      : ModuleAnnotation(this), type_(type), quads_(CpdfStextQuadsList::Create()) {
    for (const StextRect& r : rects) quads_->Append(r);
  }
  int32_t GetType() override { return type_; }
  const char* GetTypeName() override { return "underline"; }
  void* Reserved6() override { return nullptr; }
  ITovInkAnnot* AsInk() override { return nullptr; }
  ITovStextAnnot* AsStext() override { return this; }
  int32_t Serialize(uint32_t*, uint32_t) override { return -1; }
  void Reserved10() override {}
  TovReserved16 Reserved11() override { return TovReserved16{}; }
  ITovStextQuadList* GetQuadList() override { return quads_.Get(); }
  bool Load(fz_context*, pdf_annot*) noexcept override { return false; }
  tov::annot::AnnotIdContent IdContent() const noexcept override { return {}; }

 protected:
  int32_t type_;
  cmmReleasePtr<CpdfStextQuadsList> quads_;
};

class FakeMark : public StextMarkStub<FakeMark, &glszBNCpdfStextAnnot> {
 public:
  using StextMarkStub::StextMarkStub;
  ITovStextQuadList* MarkedQuads() const noexcept override { return quads_.Get(); }
};

// The same text as the module's class name, in an array of its own: another
// pointer (a string literal could share the module's storage).
inline const tovchar_t kImposterClassText[] = u"CpdfStextAnnot";
inline const tovchar_t* const kImposterClassName = kImposterClassText;

// Looks like a highlight with boxes through the host's interfaces (type,
// AsStext, GetQuadList, a class name of the same text) but is no text mark of
// the module's: it marks no rectangles.
class ImposterMark : public StextMarkStub<ImposterMark, &kImposterClassName> {
 public:
  using StextMarkStub::StextMarkStub;
};

class FakeInk : public cmmBaseObject<FakeInk, ITovInkAnnot, &glszBNCpdfInkAnnot>,
                public tov::annot::ModuleAnnotation {
 public:
  FakeInk() : ModuleAnnotation(this) {}
  int32_t GetType() override { return TOV_ANNOT_INK; }
  const char* GetTypeName() override { return "ink"; }
  void* Reserved6() override { return nullptr; }
  ITovInkAnnot* AsInk() override { return this; }
  ITovStextAnnot* AsStext() override { return nullptr; }
  int32_t Serialize(uint32_t*, uint32_t) override { return -1; }
  void Reserved10() override {}
  TovReserved16 Reserved11() override { return TovReserved16{}; }
  void Reserved12() override {}
  int32_t Reserved13() override { return 0; }
  bool Load(fz_context*, pdf_annot*) noexcept override { return false; }
  tov::annot::AnnotIdContent IdContent() const noexcept override { return {}; }
};

// One mark of a fixture page: its kind and its boxes in page space (y down).
struct MarkSpec {
  int32_t type;                  // TOV_ANNOT_*
  std::vector<StextRect> rects;  // none: a mark without /QuadPoints
};

inline std::string MarkNumber(double v) {
  char s[32];
  std::snprintf(s, sizeof s, "%g", v);
  return s;
}

// The annotation dictionary of a mark on a page of the given height.
inline std::string MarkDictionary(const MarkSpec& mark, double pageHeight) {
  const char* subtype = mark.type == TOV_ANNOT_HIGHLIGHT   ? "Highlight"
                        : mark.type == TOV_ANNOT_UNDERLINE ? "Underline"
                        : mark.type == TOV_ANNOT_STRIKEOUT ? "StrikeOut"
                                                           : "Ink";
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  std::string quads;
  for (const StextRect& r : mark.rects) {
    const double top = pageHeight - r.top, bottom = pageHeight - r.bottom;
    // upper-left, upper-right, lower-left, lower-right in user space
    quads += MarkNumber(r.left) + " " + MarkNumber(top) + " " + MarkNumber(r.right) + " " +
             MarkNumber(top) + " " + MarkNumber(r.left) + " " + MarkNumber(bottom) + " " +
             MarkNumber(r.right) + " " + MarkNumber(bottom) + " ";
    x0 = std::min<double>(x0, r.left);
    x1 = std::max<double>(x1, r.right);
    y0 = std::min(y0, bottom);
    y1 = std::max(y1, top);
  }
  if (mark.rects.empty()) x0 = 72, x1 = 300, y0 = pageHeight - 120, y1 = pageHeight - 80;
  std::string dict = "<< /Type /Annot /Subtype /" + std::string(subtype) + " /Rect [" +
                     MarkNumber(x0) + " " + MarkNumber(y0) + " " + MarkNumber(x1) + " " +
                     MarkNumber(y1) + "] /C [1 1 0]";
  if (mark.type == TOV_ANNOT_INK)
    dict += " /InkList [[" + MarkNumber(x0) + " " + MarkNumber(y0) + " " + MarkNumber(x1) + " " +
            MarkNumber(y1) + "]]";
  else if (!quads.empty())
    dict += " /QuadPoints [" + quads + "]";
  return dict + " >>";
}

// Makes sure the page's annotation list holds the page's marks: when the page
// load made none, one stand-in per mark, in order.
inline void InstallMarks(CpdfPage* page, const std::vector<MarkSpec>& marks) {
  if (!page->AnnotManager().Annotations().empty()) return;
  for (const MarkSpec& mark : marks) {
    tov::annot::ModuleAnnotation* annot;
    if (mark.type == TOV_ANNOT_INK)
      annot = NewObject<FakeInk>();
    else
      annot = NewObject<FakeMark>(mark.type, mark.rects);
    page->AnnotManager().Adopt(annot);  // the page's one reference
  }
}

}  // namespace tovtest

#endif
