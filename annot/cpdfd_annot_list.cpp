// SPDX-License-Identifier: AGPL-3.0-or-later
#include "annot/cpdfd_annot_list.h"

#include <limits>
#include <new>

// Keeps annotations alive for the host by counted references: Append takes one for the list,
// GetAnnot adds another for its caller, and the destructor gives back only the list's own.
CpdfdAnnotList::~CpdfdAnnotList() {
  for (ITovAnnot* annot : annots_) annot->Release();
}

CpdfdAnnotList* CpdfdAnnotList::Create() { return NewObject<CpdfdAnnotList>(); }

int32_t CpdfdAnnotList::GetAnnotCount() { return static_cast<int32_t>(annots_.size()); }

ITovAnnot* CpdfdAnnotList::GetAnnot(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= annots_.size()) return nullptr;
  ITovAnnot* annot = annots_[static_cast<size_t>(index)];
  annot->AddRef();
  return annot;
}

bool CpdfdAnnotList::Append(ITovAnnot* annot) noexcept {
  if (annot == nullptr) return false;
  // GetAnnotCount answers in 32 bits.
  if (annots_.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
  try {
    annots_.push_back(annot);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Taken only after push_back succeeded, so a failed append has no reference to undo.
  annot->AddRef();
  return true;
}
