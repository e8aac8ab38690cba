// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfAnnotBase: what the module's annotation classes share beyond the object
// model: the ITovAnnot slots whose results are fixed, and the module's own
// view of them (ModuleAnnotation).
//
//   class CpdfInkAnnot
//       : public CpdfAnnotBase<CpdfInkAnnot, ITovInkAnnot, &glszBNCpdfInkAnnot> { ... };
//
// T, I and Name are those of cmmBaseObject; I derives from ITovAnnot. The
// interface comes first, so the object's address and its first table are
// the interface's.
#ifndef TOVPDF_ANNOT_CPDF_ANNOT_BASE_H
#define TOVPDF_ANNOT_CPDF_ANNOT_BASE_H

#include <type_traits>

#include "annot/module_annotation.h"
#include "object/base_object.h"
#include "tovpdf/tovpdf.h"

template <class T, class I, const tovchar_t* const* Name>
class CpdfAnnotBase : public cmmBaseObject<T, I, Name>, public tov::annot::ModuleAnnotation {
  static_assert(std::is_base_of_v<ITovAnnot, I>, "an annotation class implements ITovAnnot");

 public:
  // Slot 6: always null.
  void* Reserved6() override { return nullptr; }
  // Slot 10: does nothing.
  void Reserved10() override {}
  // Slot 11: sixteen zero bytes.
  TovReserved16 Reserved11() override { return TovReserved16{}; }

 protected:
  CpdfAnnotBase() noexcept : tov::annot::ModuleAnnotation(static_cast<I*>(this)) {}
};

#endif
