// SPDX-License-Identifier: AGPL-3.0-or-later
// The text slots of CpdfPage: copying the text between two points straight
// from the page, and making the page's structured text (both in text/).
#include "engine/boundary.h"
#include "object/holders.h"
#include "page/cpdf_page.h"
#include "text/cpdf_stext_page.h"
#include "text/page_selection_copy.h"

int32_t CpdfPage::CopySelectionText(const StextRect* r, tovchar_t* dst, int32_t dstSize) try {
  // Without a buffer that holds at least the terminator there is nothing to
  // copy into; the page is not run.
  if (r == nullptr || dst == nullptr || dstSize <= 0) return 0;
  return CopyPageSelection(document_, enginePage_, *r, dst, dstSize);
} catch (...) {
  return tov::engine::AtBoundary(__func__, 0);
}

ITovStructuredTextPage* CpdfPage::CreateStructuredTextPage() try {
  cmmReleasePtr<CpdfStextPage> text(NewObject<CpdfStextPage>());
  // A failed extraction releases the new object, and with it the page
  // reference it took.
  if (text->Init(document_, enginePage_, this, &annotations_.TextMarks()) < 0) return nullptr;
  return text.Detach();
} catch (...) {
  return tov::engine::AtBoundary(__func__, nullptr);
}
