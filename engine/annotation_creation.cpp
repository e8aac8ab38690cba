// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/annotation_creation.h"

#include "engine/engine_call.h"
#include "engine/engine_version.h"

namespace tov::engine {

pdf_annot* CreateEngineAnnotation(fz_context* ctx, pdf_page* page, enum pdf_annot_type type) {
  if (page == nullptr || !pdf_is_dict(ctx, page->obj))
    EngineFail(ctx, "the page object is not a dictionary");
  pdf_obj* annots = pdf_dict_get(ctx, page->obj, PDF_NAME(Annots));
  // A page without the entry passes, since the engine makes the array itself; only a present entry
  // of another type is refused.
  if (annots != nullptr && !pdf_is_array(ctx, annots))
    EngineFail(ctx, "the page's annotation entry is not an array");
  // The next object's number is the table's length, so a length equal to the maximum still leaves
  // room for one.
  if (pdf_xref_len(ctx, page->doc) > PDF_MAX_OBJECT_NUMBER)
    EngineFail(ctx, "no room for another object");
  return pdf_create_annot(ctx, page, type);
}

}  // namespace tov::engine
