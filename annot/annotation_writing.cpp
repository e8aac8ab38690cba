#include "annot/annotation_writing.h"

namespace tov::annot {

void DiscardCreatedAnnotation(fz_context* ctx, pdf_page* page, pdf_annot* annot) noexcept {
  if (ctx == nullptr || annot == nullptr) return;
  // pdf_delete_annot drops the page list's reference (also when it fails
  // half-way, after unlinking); the creator's reference is dropped here.
  EngineTry(ctx, [&] { pdf_delete_annot(ctx, page, annot); });
  pdf_drop_annot(ctx, annot);
}

}  // namespace tov::annot
