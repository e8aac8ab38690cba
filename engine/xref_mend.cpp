// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/xref_mend.h"

namespace tov::engine {

void MendGrownXref(pdf_document* pdf) noexcept {
  if (pdf == nullptr || pdf->xref_sections == nullptr) return;
  const int indexed = pdf->max_xref_len;
  for (int s = 0; s < pdf->num_xref_sections; ++s) {
    pdf_xref* xref = &pdf->xref_sections[s];
    pdf_xref_subsec* sub = xref->subsec;
    if (xref->num_objects <= indexed || sub == nullptr || sub->next != nullptr || sub->start != 0 ||
        sub->len != xref->num_objects)
      continue;
    bool empty = true;
    for (int i = indexed; empty && i < sub->len; ++i) {
      const pdf_xref_entry& entry = sub->table[i];
      empty = (entry.type == 0 || entry.type == 'f') && entry.obj == nullptr && entry.stm_buf == nullptr;
    }
    if (!empty) continue;
    // The table keeps its room; only its length goes back.
    sub->len = indexed;
    xref->num_objects = indexed;
  }
}

}  // namespace tov::engine
