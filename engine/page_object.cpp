// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/page_object.h"

#include "engine/engine_call.h"

namespace tov::engine {

// Builds the page dictionary in memory, turns direct resources and non-empty contents into objects
// of their own, and adds the page last, when its entries are complete.
pdf_obj* AddPageObject(fz_context* ctx, pdf_document* pdf, fz_rect mediabox, int rotate, pdf_obj* resources,
                       fz_buffer* contents) {
  // Created before the try: if this raises, there is nothing to drop yet.
  pdf_obj* page = pdf_new_dict(ctx, pdf, 5);
  pdf_obj* ref = nullptr;
  const int code = EngineTry(
      ctx,
      [&] {
        pdf_dict_put(ctx, page, PDF_NAME(Type), PDF_NAME(Page));
        pdf_dict_put_rect(ctx, page, PDF_NAME(MediaBox), mediabox);
        pdf_dict_put_int(ctx, page, PDF_NAME(Rotate), rotate);
        // Tested first because pdf_is_dict looks through references, so a shared resources object
        // would otherwise be added again.
        if (pdf_is_indirect(ctx, resources))
          pdf_dict_put(ctx, page, PDF_NAME(Resources), resources);
        else if (pdf_is_dict(ctx, resources))
          pdf_dict_put_drop(ctx, page, PDF_NAME(Resources), pdf_add_object(ctx, pdf, resources));
        else
          pdf_dict_put_dict(ctx, page, PDF_NAME(Resources), 1);
        if (contents != nullptr && fz_buffer_storage(ctx, contents, nullptr) > 0)
          pdf_dict_put_drop(ctx, page, PDF_NAME(Contents), pdf_add_stream(ctx, pdf, contents, nullptr, 0));
        // The document takes its own reference, so the clean-up drops only the one from
        // pdf_new_dict.
        ref = pdf_add_object(ctx, pdf, page);
      },
      [&] { pdf_drop_obj(ctx, page); });
  if (code != 0) fz_throw(ctx, code, "cannot add the page object");
  return ref;
}

}  // namespace tov::engine
