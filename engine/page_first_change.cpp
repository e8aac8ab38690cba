// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/page_first_change.h"

#include "engine/engine_version.h"

namespace tov::engine {

namespace {

// The newest entry of object `num` and the index of its section, or null.
pdf_xref_entry* NewestEntry(pdf_document* pdf, int num, int* section) noexcept {
  for (int s = 0; s < pdf->num_xref_sections; ++s) {
    pdf_xref* xref = &pdf->xref_sections[s];
    if (num >= xref->num_objects) continue;
    for (pdf_xref_subsec* sub = xref->subsec; sub != nullptr; sub = sub->next) {
      if (num < sub->start || num >= sub->start + sub->len) continue;
      pdf_xref_entry* entry = &sub->table[num - sub->start];
      if (entry->type != 0) {
        *section = s;
        return entry;
      }
    }
  }
  return nullptr;
}

// The version the older entry keeps: a copy of the page dictionary whose
// /Annots is the moved page's own array and every other value a deep copy.
pdf_obj* OlderVersion(fz_context* ctx, pdf_obj* dict) {
  const int n = pdf_dict_len(ctx, dict);
  pdf_obj* copy = pdf_new_dict(ctx, pdf_get_bound_document(ctx, dict), n);
  fz_try(ctx) {
    for (int i = 0; i < n; ++i) {
      pdf_obj* key = pdf_dict_get_key(ctx, dict, i);
      pdf_obj* value = pdf_dict_get_val(ctx, dict, i);
      if (pdf_name_eq(ctx, key, PDF_NAME(Annots)))
        pdf_dict_put(ctx, copy, key, value);
      else
        pdf_dict_put_drop(ctx, copy, key, pdf_deep_copy_obj(ctx, value));
    }
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, copy);
    fz_rethrow(ctx);
  }
  return copy;
}

}  // namespace

void MovePageForChange(fz_context* ctx, pdf_page* page) {
  if (page == nullptr || page->doc == nullptr) return;
  pdf_document* pdf = page->doc;
  const int num = pdf_is_indirect(ctx, page->obj) ? pdf_to_num(ctx, page->obj) : pdf_obj_parent_num(ctx, page->obj);
  if (num <= 0 || pdf->journal != nullptr || pdf->xref_base != 0 ||
      pdf->local_xref_nesting > 0 || pdf->num_incremental_sections > 1 || pdf->xref_sections == nullptr ||
      num >= pdf->max_xref_len)
    return;
  int section = -1;
  pdf_xref_entry* entry = NewestEntry(pdf, num, &section);
  // Already in the incremental section, not loaded, a stream, or no direct
  // /Annots array to spare: the engine's move, if any, copies little.
  if (entry == nullptr || (section == 0 && pdf->num_incremental_sections == 1) || entry->obj == nullptr ||
      entry->stm_buf != nullptr || entry->type != 'n' || !pdf_is_dict(ctx, entry->obj) ||
      pdf_is_stream(ctx, entry->obj) || entry->obj != pdf_resolve_indirect(ctx, page->obj))
    return;
  pdf_obj* annots = pdf_dict_get(ctx, entry->obj, PDF_NAME(Annots));
  if (!pdf_is_array(ctx, annots) || pdf_is_indirect(ctx, annots)) return;

  pdf_obj* older = OlderVersion(ctx, entry->obj);
  pdf_xref_entry* moved = nullptr;
  fz_try(ctx) {
    // Makes the incremental section when there is none yet (which puts a
    // section in front of the older one) and points the number at it.
    moved = pdf_get_incremental_xref_entry(ctx, pdf, num);
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, older);
    fz_rethrow(ctx);
  }
  // The older entry again: sections may have moved in memory.
  entry = nullptr;
  for (int s = 1; s < pdf->num_xref_sections && entry == nullptr; ++s) {
    pdf_xref* xref = &pdf->xref_sections[s];
    if (num >= xref->num_objects) continue;
    for (pdf_xref_subsec* sub = xref->subsec; sub != nullptr && entry == nullptr; sub = sub->next)
      if (num >= sub->start && num < sub->start + sub->len && sub->table[num - sub->start].type != 0)
        entry = &sub->table[num - sub->start];
  }
  if (entry == nullptr || moved == entry) {  // cannot happen; leave the engine its own move
    pdf_drop_obj(ctx, older);
    return;
  }
  *moved = *entry;
  entry->obj = older;
  entry->stm_buf = nullptr;
}

void PreparePageForChange(fz_context* ctx, pdf_page* page) noexcept {
  fz_try(ctx) { MovePageForChange(ctx, page); }
  fz_catch(ctx) {}
}

}  // namespace tov::engine
