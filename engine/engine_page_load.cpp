// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/engine_page_load.h"

#include "engine/engine_call.h"
#include "engine/engine_version.h"

namespace tov::engine {

bool EngineLookupOfPageEnds(fz_context* ctx, fz_document* doc, int index) {
  pdf_document* pdf = pdf_specifics(ctx, doc);
  if (pdf == nullptr || pdf->fwd_page_map != nullptr || pdf->file_reading_linearly) return true;
  pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root));
  pdf_obj* node = pdf_dict_get(ctx, root, PDF_NAME(Pages));
  if (node == nullptr) return true;  // the engine reports the missing tree

  // The steps of pdf_lookup_page_loc_imp (pdf-page.c), in the same order and
  // with the same tests; where it throws or finds the page, this walk ends.
  // Note that the engine goes round again whenever its hit is null, which a
  // null in /Kids where the page should be gives: with the same node, so
  // that only its cycle test (indirect nodes) ends that.
  pdf_mark_list visited;
  pdf_mark_list_init(ctx, &visited);
  volatile bool ends = true;
  fz_try(ctx) {
    int skip = index;
    int direct = 0;
    for (;;) {
      pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
      const int len = pdf_array_len(ctx, kids);
      if (len == 0) break;                                // "malformed page tree"
      if (pdf_mark_list_push(ctx, &visited, node)) break;  // "cycle in page tree"
      // The engine's cycle test sees indirect nodes only.
      if (!pdf_is_indirect(ctx, node) && ++direct > kMaxDirectPageTreeNodes) {
        ends = false;
        break;
      }
      pdf_obj* hit = nullptr;
      int i = 0;
      for (; i < len; ++i) {
        pdf_obj* kid = pdf_array_get(ctx, kids, i);
        pdf_obj* type = pdf_dict_get(ctx, kid, PDF_NAME(Type));
        const bool treeNode = type != nullptr ? pdf_name_eq(ctx, type, PDF_NAME(Pages))
                                              : pdf_dict_get(ctx, kid, PDF_NAME(Kids)) != nullptr &&
                                                    pdf_dict_get(ctx, kid, PDF_NAME(MediaBox)) == nullptr;
        if (treeNode) {
          const int count = pdf_dict_get_int(ctx, kid, PDF_NAME(Count));
          if (skip < count) {
            node = kid;
            break;
          }
          skip -= count;
        } else if (skip == 0) {
          hit = kid;
          break;
        } else {
          --skip;
        }
      }
      if (hit != nullptr || i >= len) break;  // found, or not in the tree
    }
  }
  fz_always(ctx) { pdf_mark_list_free(ctx, &visited); }
  fz_catch(ctx) { fz_rethrow(ctx); }
  return ends;
}

fz_page* LoadEnginePage(fz_context* ctx, fz_document* doc, int index) {
  if (!EngineLookupOfPageEnds(ctx, doc, index)) EngineFail(ctx, "the page tree loops back on itself");
  return fz_load_page(ctx, doc, index);
}

}  // namespace tov::engine
