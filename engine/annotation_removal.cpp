// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/annotation_removal.h"

#include <cstring>

#include "engine/engine_version.h"
#include "engine/page_first_change.h"

namespace tov::engine {

namespace {

// Object numbers, in engine memory (this runs inside engine try blocks). The
// first few are kept inline: an annotation's own objects (its dictionary,
// its appearance and what that uses) are fewer, so that a deletion, which
// also takes back a write that failed, needs no memory of its own.
struct NumberList {
  static constexpr int kInline = 16;
  int inline_[kInline];
  int* numbers = inline_;
  int count = 0;
  int capacity = kInline;
  NumberList() = default;
  NumberList(const NumberList&) = delete;
  NumberList& operator=(const NumberList&) = delete;
};

bool Holds(const NumberList& list, int num) {
  for (int i = 0; i < list.count; ++i)
    if (list.numbers[i] == num) return true;
  return false;
}

void Append(fz_context* ctx, NumberList* list, int num) {
  if (list->count == list->capacity) {
    const int capacity = list->capacity * 2;
    if (list->numbers == list->inline_) {
      int* grown = static_cast<int*>(fz_malloc(ctx, sizeof(int) * capacity));
      std::memcpy(grown, list->inline_, sizeof list->inline_);
      list->numbers = grown;
    } else {
      list->numbers = static_cast<int*>(fz_realloc(ctx, list->numbers, sizeof(int) * capacity));
    }
    list->capacity = capacity;
  }
  list->numbers[list->count++] = num;
}

bool NotFollowed(fz_context* ctx, pdf_obj* key) {
  return pdf_name_eq(ctx, key, PDF_NAME(P)) || pdf_name_eq(ctx, key, PDF_NAME(Parent)) ||
         pdf_name_eq(ctx, key, PDF_NAME(Popup)) || pdf_name_eq(ctx, key, PDF_NAME(IRT));
}

// Depth-bounded: an annotation's own objects lie a few levels deep, and the
// bound keeps a cycle of direct objects from recursing without end.
void Collect(fz_context* ctx, pdf_obj* obj, int firstUnsaved, NumberList* list, int depth) {
  if (obj == nullptr || depth > 32) return;
  if (pdf_is_indirect(ctx, obj)) {
    const int num = pdf_to_num(ctx, obj);
    if (num < firstUnsaved || Holds(*list, num)) return;
    Append(ctx, list, num);
    obj = pdf_resolve_indirect(ctx, obj);
  }
  if (pdf_is_dict(ctx, obj)) {
    const int n = pdf_dict_len(ctx, obj);
    for (int i = 0; i < n; ++i)
      if (!NotFollowed(ctx, pdf_dict_get_key(ctx, obj, i)))
        Collect(ctx, pdf_dict_get_val(ctx, obj, i), firstUnsaved, list, depth + 1);
  } else if (pdf_is_array(ctx, obj)) {
    const int n = pdf_array_len(ctx, obj);
    for (int i = 0; i < n; ++i) {
      pdf_obj* item = pdf_array_get(ctx, obj, i);
      // Numbers (a stroke's thousands of coordinates) hold no object.
      if (!pdf_is_number(ctx, item)) Collect(ctx, item, firstUnsaved, list, depth + 1);
    }
  }
}

// Frees one object made since the last save.
void FreeUnsaved(fz_context* ctx, pdf_document* doc, int num) {
  if (num <= 0 || num >= pdf_xref_len(ctx, doc) || doc->num_incremental_sections < 1) return;
  // Drops the cached object and stream buffer and marks the entry free in
  // the pending section (xref_sections[0]).
  pdf_delete_object(ctx, doc, num);
  // No saved revision has this number: empty the entry, so that the update
  // leaves it out instead of listing it as free.
  for (pdf_xref_subsec* sub = doc->xref_sections[0].subsec; sub != nullptr; sub = sub->next) {
    if (num < sub->start || num >= sub->start + sub->len) continue;
    pdf_xref_entry* entry = &sub->table[num - sub->start];
    if (entry->type == 'f' && entry->obj == nullptr && entry->stm_buf == nullptr) entry->type = 0;
  }
}

// Freed numbers at the top of the pending section are given back, so that
// the next update's /Size is one more than its highest object again (qpdf
// counts a larger one as damage) and the next new object takes the first of
// them. The pending section is one table from 0 (ensure_incremental_xref);
// a later pdf_create_object grows it again and sets up the entries anew.
void TrimFreedTail(pdf_document* doc, int firstUnsaved) {
  if (doc->num_incremental_sections < 1) return;
  pdf_xref* xref = &doc->xref_sections[0];
  pdf_xref_subsec* sub = xref->subsec;
  if (sub == nullptr || sub->next != nullptr || sub->start != 0 || sub->len != xref->num_objects)
    return;
  while (xref->num_objects > firstUnsaved) {
    const pdf_xref_entry& top = sub->table[xref->num_objects - 1];
    if (top.type != 0 || top.obj != nullptr || top.stm_buf != nullptr) break;
    --xref->num_objects;
    --sub->len;
  }
}

}  // namespace

int FirstUnsavedObject(const pdf_document* pdf) noexcept {
  int first = 0;
  for (int i = pdf->num_incremental_sections; i < pdf->num_xref_sections; ++i)
    if (pdf->xref_sections[i].num_objects > first) first = pdf->xref_sections[i].num_objects;
  return first;
}

namespace {

// The work of DeleteAnnotation; the numbers it frees are kept in *list, which
// the caller frees whatever happens.
__attribute__((noinline)) void DeleteAndFree(fz_context* ctx, pdf_page* page, pdf_annot* annot,
                                             NumberList* list) {
  pdf_document* doc = page->doc;
  const int firstUnsaved = FirstUnsavedObject(doc);
  // The annotation is held as a reference to its dictionary (or as the
  // dictionary itself, which then knows its number).
  pdf_obj* obj = pdf_annot_obj(ctx, annot);
  if (firstUnsaved > 0 && !pdf_is_indirect(ctx, obj)) {
    const int own = pdf_obj_parent_num(ctx, obj);
    if (own >= firstUnsaved) Append(ctx, list, own);
  }
  if (firstUnsaved > 0) Collect(ctx, obj, firstUnsaved, list, 0);
  // The engine takes whatever /Popup names off the page's /Annots with the
  // annotation. An entry that names no pop-up (another program's file may
  // name another annotation of the page) goes first, so that what it names
  // stays on the page.
  pdf_obj* popup = pdf_dict_get(ctx, obj, PDF_NAME(Popup));
  if (popup != nullptr && !pdf_name_eq(ctx, pdf_dict_get(ctx, popup, PDF_NAME(Subtype)), PDF_NAME(Popup)))
    pdf_dict_del(ctx, obj, PDF_NAME(Popup));
  // The page's first change since the last save, without copying its
  // whole /Annots.
  PreparePageForChange(ctx, page);
  pdf_delete_annot(ctx, page, annot);
  for (int i = 0; i < list->count; ++i) FreeUnsaved(ctx, doc, list->numbers[i]);
  if (list->count > 0) TrimFreedTail(doc, firstUnsaved);
}

}  // namespace

void DeleteAnnotation(fz_context* ctx, pdf_page* page, pdf_annot* annot) {
  NumberList list;
  fz_var(list);
  fz_try(ctx) { DeleteAndFree(ctx, page, annot, &list); }
  fz_always(ctx) {
    if (list.numbers != list.inline_) fz_free(ctx, list.numbers);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

}  // namespace tov::engine
