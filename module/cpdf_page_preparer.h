// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfPagePreparer: the entry point of the page preparation
// (ITovPagePreparer, tovpdf_prepare.h), one for the process, handed out by
// TovGetPagePreparer and never destroyed. It checks the host's arguments
// and hands the work to the document's preparation
// (document/page_preparation.h).
#ifndef TOVPDF_MODULE_CPDF_PAGE_PREPARER_H
#define TOVPDF_MODULE_CPDF_PAGE_PREPARER_H

#include "document/page_preparation.h"
#include "document/preparer_class_names.h"
#include "object/base_object.h"
#include "tovpdf/tovpdf_prepare.h"

class CpdfPagePreparer : public cmmBaseObject<CpdfPagePreparer, ITovPagePreparer, &glszBNCpdfPagePreparer> {
 public:
  // The one instance; null when the module cannot start its engine.
  static CpdfPagePreparer* Instance();

  // Turns the host's view into the preparation's: false for one that
  // breaks the rules of tovpdf_prepare.h (pageCount: the document's).
  static bool ReadView(const TovPageView* view, int32_t pageCount, tov::document::PageView* out) noexcept;

  int32_t GetVersion() override;
  int32_t SetView(ITovDocument* document, const TovPageView* view) override;
  int32_t SetBudget(ITovDocument* document, int32_t pages, int64_t drawingBytes) override;
  int32_t StopPreparing(ITovDocument* document) override;
  int32_t GetPreparedState(ITovDocument* document, int32_t pageIndex, int32_t waitMs, uint32_t* state) override;

 private:
  CpdfPagePreparer() = default;
};

#endif
