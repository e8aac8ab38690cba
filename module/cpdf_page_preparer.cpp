// SPDX-License-Identifier: AGPL-3.0-or-later
#include "module/cpdf_page_preparer.h"

#include <cmath>

#include "document/cpdf_document.h"
#include "engine/boundary.h"
#include "engine/host_calls.h"
#include "module/tovpdf_module.h"
#include "object/live_objects.h"

namespace {

// The document as the module's own object, or null for one it did not
// make: looked up among the live documents, never called.
CpdfDocument* ModuleDocument(ITovDocument* document) noexcept {
  // The null test and the lookup come before the cast, which would accept a pointer of another
  // origin without complaint.
  if (document == nullptr || !tov::live::IsLive(document, tov::live::Kind::kDocument)) return nullptr;
  return static_cast<CpdfDocument*>(document);
}

}  // namespace

CpdfPagePreparer* CpdfPagePreparer::Instance() {
  // A null module ends the call before the static is reached, so a failed start is not remembered
  // and the next call tries again.
  if (CTovpdfModule::Instance() == nullptr) return nullptr;
  // Not heap-owned: no Release destroys it.
  static CpdfPagePreparer* preparer = new CpdfPagePreparer();
  return preparer;
}

bool CpdfPagePreparer::ReadView(const TovPageView* view, int32_t pageCount, tov::document::PageView* out) noexcept {
  if (view == nullptr || view->size < sizeof(TovPageView)) return false;
  // -1 is let through as well as real page indexes: with 10 pages the range is -1 to 9, and with
  // none only -1 passes.
  if (view->pageIndex < -1 || view->pageIndex >= pageCount) return false;
  if (view->direction != 1 && view->direction != -1) return false;
  if (!std::isfinite(view->zoom) || view->zoom < 0) return false;
  // The fit size matters only at zoom 0, where both sides must be finite and above 0. At zoom 1.5
  // even a NaN fitWidth passes, because it is dropped below.
  if (view->zoom == 0 && !(std::isfinite(view->fitWidth) && view->fitWidth > 0 && std::isfinite(view->fitHeight) &&
                           view->fitHeight > 0))
    return false;
  tov::document::PageView own;
  switch (view->format) {
    case TOV_VIEW_BGRA:
      own.format = tov::page::PreparedFormat::kBgraWhite;
      break;
    case TOV_VIEW_BGRA_TRANSPARENT:
      own.format = tov::page::PreparedFormat::kBgraTransparent;
      break;
    case TOV_VIEW_GREY8:
    // Both grey depths become the same kGrey, so the preparation's view does not tell 8 bits from
    // 4.
    case TOV_VIEW_GREY4:
      own.format = tov::page::PreparedFormat::kGrey;
      break;
    default:
      return false;
  }
  own.page = view->pageIndex;
  own.zoom = view->zoom;
  // An explicit zoom clears the fit size: zoom 2 with fitWidth 800 gives 0. Leftover host values
  // therefore never reach the preparation.
  own.fitWidth = view->zoom == 0 ? view->fitWidth : 0;
  own.fitHeight = view->zoom == 0 ? view->fitHeight : 0;
  own.direction = view->direction;
  *out = own;
  return true;
}

int32_t CpdfPagePreparer::GetVersion() { return 1; }

int32_t CpdfPagePreparer::SetView(ITovDocument* document, const TovPageView* view) try {
  // Held until the function returns, so the lookup, the page count and the preparation's SetView
  // all run within this scope.
  const tov::engine::HostCallScope hostCall;
  CpdfDocument* own = ModuleDocument(document);
  tov::document::PageView wanted;
  // The null test must stay first, since GetPageCount is called on own in the same condition.
  if (own == nullptr || !ReadView(view, own->GetPageCount(), &wanted)) return TOV_E_INVALIDARG;
  return own->Preparation().SetView(own->Access(), own->GetPageCount(), wanted) ? TOV_DONE : TOV_FAILED;
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}

int32_t CpdfPagePreparer::SetBudget(ITovDocument* document, int32_t pages, int64_t drawingBytes) try {
  CpdfDocument* own = ModuleDocument(document);
  // Zero is a valid budget for pages and for bytes, and kMaxPages itself is still allowed.
  if (own == nullptr || pages < 0 || pages > tov::document::PagePreparation::kMaxPages || drawingBytes < 0)
    return TOV_E_INVALIDARG;
  own->Preparation().SetBudget(pages, drawingBytes);
  return TOV_DONE;
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}

int32_t CpdfPagePreparer::StopPreparing(ITovDocument* document) try {
  CpdfDocument* own = ModuleDocument(document);
  if (own == nullptr) return TOV_E_INVALIDARG;
  own->Preparation().Clear();
  return TOV_DONE;
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}

int32_t CpdfPagePreparer::GetPreparedState(ITovDocument* document, int32_t pageIndex, int32_t waitMs,
                                           uint32_t* state) try {
  CpdfDocument* own = ModuleDocument(document);
  if (own == nullptr || state == nullptr) return TOV_E_INVALIDARG;
  // A waitMs of 0 or less skips the wait and reports the state as it stands.
  if (waitMs > 0) own->Preparation().WaitIdle(waitMs);
  // Read after the wait, whether or not the preparation became idle in time. The internal bits are
  // then mapped one by one to the host's constants, so the two sets can have different values.
  const uint32_t bits = own->Preparation().StateOf(pageIndex);
  *state = ((bits & tov::document::PagePreparation::kInterpreted) != 0 ? TOV_PREPARED_INTERPRETED : 0u) |
           ((bits & tov::document::PagePreparation::kDrawn) != 0 ? TOV_PREPARED_DRAWN : 0u);
  return TOV_DONE;
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}
