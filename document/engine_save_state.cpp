/*
 * Gives a save a way back and keeps abandoned objects out of the next update. CaptureWriteState is
 * called before a write, then either RestoreWriteState after a failure or RetireWrittenSection
 * after a success. Separately, UnsavedObjectsOf lists object numbers while an annotation is still
 * linked, and FreeObjects takes that list afterwards. The two halves meet in
 * num_incremental_sections, which tells FreeObjects whether a pending section exists.
 */
#include "document/engine_save_state.h"

namespace tov::document {

EngineWriteState CaptureWriteState(const pdf_document* pdf) noexcept {
  EngineWriteState state;
  state.startxref = pdf->startxref;
  state.fileSize = pdf->file_size;
  state.xrefBase = pdf->xref_base;
  state.disallowNewIncrements = pdf->disallow_new_increments;
  state.repairAttempted = pdf->repair_attempted;
  state.numIncrementalSections = pdf->num_incremental_sections;
  return state;
}

void RestoreWriteState(pdf_document* pdf, const EngineWriteState& state) noexcept {
  pdf->startxref = state.startxref;
  pdf->file_size = state.fileSize;
  pdf->xref_base = state.xrefBase;
  pdf->disallow_new_increments = state.disallowNewIncrements;
  pdf->repair_attempted = state.repairAttempted;
  pdf->num_incremental_sections = state.numIncrementalSections;
  // The captured state has no copy of this flag, so it is cleared whatever its value was.
  pdf->save_in_progress = 0;
}

void RetireWrittenSection(pdf_document* pdf) noexcept {
  // Only the count changes; the section itself stays in xref_sections.
  if (pdf->num_incremental_sections > 0) pdf->num_incremental_sections = 0;
}

namespace {

// Engine errors leave by longjmp, which runs no destructors, so the array is plain engine memory
// that UnsavedObjectsOf frees by hand.
struct NumberList {
  int* numbers;
  int count;
  int capacity;
};

bool Holds(const NumberList& list, int num) {
  for (int i = 0; i < list.count; ++i)
    if (list.numbers[i] == num) return true;
  return false;
}

void Append(fz_context* ctx, NumberList* list, int num) {
  if (list->count == list->capacity) {
    const int capacity = list->capacity > 0 ? list->capacity * 2 : 16;
    // fz_realloc throws when memory runs out, before the list is touched, so the old array stays
    // valid for the cleanup.
    list->numbers = static_cast<int*>(fz_realloc(ctx, list->numbers, sizeof(int) * capacity));
    list->capacity = capacity;
  }
  list->numbers[list->count++] = num;
}

// Following /P to a page made since the last save would put that page and its contents in the list
// to free.
bool SkippedKey(fz_context* ctx, pdf_obj* key) {
  return pdf_name_eq(ctx, key, PDF_NAME(P)) || pdf_name_eq(ctx, key, PDF_NAME(Parent)) ||
         pdf_name_eq(ctx, key, PDF_NAME(Popup)) || pdf_name_eq(ctx, key, PDF_NAME(IRT));
}

// Depth-bounded: an annotation's own objects are a few levels deep.
void Collect(fz_context* ctx, pdf_obj* obj, int firstUnsaved, NumberList* list, int depth) {
  if (obj == nullptr || depth > 32) return;
  if (pdf_is_indirect(ctx, obj)) {
    const int num = pdf_to_num(ctx, obj);
    // With firstUnsaved 50, a reference to 12 ends the walk there, 57 is added and followed, and a
    // second 57 stops, which also breaks cycles.
    if (num < firstUnsaved || Holds(*list, num)) return;
    Append(ctx, list, num);
    obj = pdf_resolve_indirect(ctx, obj);
    if (obj == nullptr) return;
  }
  if (pdf_is_dict(ctx, obj)) {
    const int n = pdf_dict_len(ctx, obj);
    for (int i = 0; i < n; ++i) {
      if (SkippedKey(ctx, pdf_dict_get_key(ctx, obj, i))) continue;
      Collect(ctx, pdf_dict_get_val(ctx, obj, i), firstUnsaved, list, depth + 1);
    }
  } else if (pdf_is_array(ctx, obj)) {
    const int n = pdf_array_len(ctx, obj);
    for (int i = 0; i < n; ++i) Collect(ctx, pdf_array_get(ctx, obj, i), firstUnsaved, list, depth + 1);
  }
}

}  // namespace

int* UnsavedObjectsOf(fz_context* ctx, pdf_document* pdf, pdf_obj* annot, int firstUnsaved,
                      int* count) {
  *count = 0;
  if (pdf == nullptr || annot == nullptr || firstUnsaved <= 0) return nullptr;
  NumberList list = {nullptr, 0, 0};
  fz_try(ctx) {
    // The annotation dictionary is reached through its own number.
    const int own = pdf_is_indirect(ctx, annot) ? pdf_to_num(ctx, annot) : pdf_obj_parent_num(ctx, annot);
    if (own >= firstUnsaved && !Holds(list, own)) Append(ctx, &list, own);
    Collect(ctx, annot, firstUnsaved, &list, 0);
  }
  fz_catch(ctx) {
    // The caller never gets the list on an error, so it is freed before the rethrow.
    fz_free(ctx, list.numbers);
    fz_rethrow(ctx);
  }
  *count = list.count;
  return list.numbers;
}

void FreeObjects(fz_context* ctx, pdf_document* pdf, const int* numbers, int count) {
  for (int i = 0; i < count; ++i) {
    const int num = numbers[i];
    if (num <= 0 || num >= pdf_xref_len(ctx, pdf)) continue;
    // Drops the cached object and stream buffer and marks the entry free in
    // the pending section.
    pdf_delete_object(ctx, pdf, num);
    // No saved revision has this number: empty the entry, so the update
    // leaves it out instead of listing it as free.
    if (pdf->num_incremental_sections < 1) continue;
    pdf_xref* xref = &pdf->xref_sections[0];
    for (pdf_xref_subsec* sub = xref->subsec; sub != nullptr; sub = sub->next) {
      // Each subsection covers a half-open range: start 40 with len 5 holds 40 to 44, and number
      // 42 is table[2].
      if (num < sub->start || num >= sub->start + sub->len) continue;
      pdf_xref_entry* entry = &sub->table[num - sub->start];
      if (entry->type == 'f' && entry->obj == nullptr && entry->stm_buf == nullptr) entry->type = 0;
    }
  }
}

}  // namespace tov::document
