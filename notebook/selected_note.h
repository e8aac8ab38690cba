// SPDX-License-Identifier: AGPL-3.0-or-later
// SelectedNote: one annotation a lasso selected, as the selection keeps it:
// the object the page's manager lists (compared, never called, until it is
// found listed again) and its core id then; or, for a typed note (a sticky
// note, a text box), which the manager does not list, the engine
// annotation (likewise only compared until it is found on the page again,
// and then taken only when it still has the name it had).
#ifndef TOVPDF_NOTEBOOK_SELECTED_NOTE_H
#define TOVPDF_NOTEBOOK_SELECTED_NOTE_H

#include <cstdint>
#include <string>

#include "tovpdf/tovpdf.h"

namespace tov::notebook {

struct SelectedNote {
  const ITovAnnot* annot = nullptr;  // not owned: a key, found among the listed objects
  uint64_t id = 0;
  const void* typed = nullptr;       // a typed note's engine annotation (annot null, id 0)
  std::string typedName;             // and its /NM then (empty: none), checked when it is found
};

}  // namespace tov::notebook

#endif
