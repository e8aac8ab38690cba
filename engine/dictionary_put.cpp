// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/dictionary_put.h"

namespace tov::engine {

void PutsDrop(fz_context* ctx, pdf_obj* dict, const char* key, pdf_obj* val) {
  pdf_obj* name = nullptr;
  fz_var(name);
  fz_try(ctx) { name = pdf_new_name(ctx, key); }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, val);
    fz_rethrow(ctx);
  }
  // pdf_dict_put_drop drops val also when it raises.
  fz_try(ctx) { pdf_dict_put_drop(ctx, dict, name, val); }
  fz_always(ctx) { pdf_drop_obj(ctx, name); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

}  // namespace tov::engine
