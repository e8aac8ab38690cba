// SPDX-License-Identifier: AGPL-3.0-or-later
// The annotation objects that a page's manager lists, as the host sees them.
#ifndef TOVPDF_TESTS_SUPPORT_PAGE_ANNOTS_H
#define TOVPDF_TESTS_SUPPORT_PAGE_ANNOTS_H

#include <cstddef>
#include <vector>

#include "page/cpdf_page.h"
#include "tovpdf/tovpdf.h"

namespace tovtest {

// The page's annotation objects in list order (borrowed).
inline std::vector<ITovAnnot*> ListedAnnots(const CpdfPage* page) {
  std::vector<ITovAnnot*> listed;
  for (const tov::annot::ModuleAnnotation* a : page->AnnotManager().Annotations())
    listed.push_back(a->Interface());
  return listed;
}

}  // namespace tovtest

#endif
