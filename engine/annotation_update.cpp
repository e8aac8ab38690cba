// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/annotation_update.h"

namespace tov::engine {

bool AppearancesSettled(const pdf_document* pdf) noexcept {
  return pdf != nullptr && pdf->resynth_required == 0 && pdf->local_xref == nullptr;
}

int UpdateAnnotation(fz_context* ctx, pdf_page* page, pdf_annot* annot, bool settledBefore) {
  // Only an annotation of the page's list (a widget is in the other one);
  // the walk then starts at it and goes on to the end of the list.
  if (!settledBefore || page == nullptr || annot == nullptr || pdf_annot_page(ctx, annot) != page ||
      pdf_annot_type(ctx, annot) == PDF_ANNOT_WIDGET)
    return pdf_update_annot(ctx, annot);
  pdf_annot* const annots = page->annots;
  pdf_annot** const annotTail = page->annot_tailp;
  pdf_annot* const widgets = page->widgets;
  pdf_annot** const widgetTail = page->widget_tailp;
  int changed = 0;
  fz_var(changed);
  page->annots = annot;
  page->widgets = nullptr;
  page->widget_tailp = &page->widgets;
  fz_try(ctx) { changed = pdf_update_annot(ctx, annot); }
  fz_always(ctx) {
    page->annots = annots;
    page->annot_tailp = annotTail;
    page->widgets = widgets;
    page->widget_tailp = widgetTail;
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
  return changed;
}

}  // namespace tov::engine
