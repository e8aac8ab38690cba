// SPDX-License-Identifier: AGPL-3.0-or-later
// The module's page behind a host's page pointer, for the notebook's calls.
#ifndef TOVPDF_NOTEBOOK_MODULE_PAGE_H
#define TOVPDF_NOTEBOOK_MODULE_PAGE_H

#include "object/live_objects.h"
#include "page/cpdf_page.h"

namespace tov::notebook {

// The page as the module's own object; null for one this module did not
// make or that is gone (looked up among the live pages, never read through
// before it is found: object/live_objects.h).
inline CpdfPage* ModulePage(ITovPage* page) noexcept {
  if (page == nullptr || !tov::live::IsLive(page, tov::live::Kind::kPage)) return nullptr;
  return static_cast<CpdfPage*>(page);
}

}  // namespace tov::notebook

#endif
