// SPDX-License-Identifier: AGPL-3.0-or-later
#include "annot/annotation_writing.h"

#include "engine/annotation_removal.h"

namespace tov::annot {

void DiscardCreatedAnnotation(fz_context* ctx, pdf_page* page, pdf_annot* annot) noexcept {
  if (ctx == nullptr || annot == nullptr) return;
  // pdf_delete_annot drops the page list's reference (also when it fails
  // half-way, after unlinking); the creator's reference is dropped here.
  // What the creation had made of the annotation is freed, not saved
  // (engine/annotation_removal.h).
  EngineTry(ctx, [&] { tov::engine::DeleteAnnotation(ctx, page, annot); });
  pdf_drop_annot(ctx, annot);
}

}  // namespace tov::annot
