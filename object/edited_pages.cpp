// SPDX-License-Identifier: AGPL-3.0-or-later
#include "object/edited_pages.h"

#include <new>

// Keeps one flag per page index under a mutex, with all_ overriding them. Noting page 4 first
// grows the list to 5 flags; Contains answers false beyond its end unless all_ is set.
void EditedPages::Note(int32_t index) noexcept {
  std::lock_guard<std::mutex> guard(mutex_);
  if (all_) return;
  if (index < 0) {
    all_ = true;
    return;
  }
  const size_t i = static_cast<size_t>(index);
  try {
    if (pages_.size() <= i) pages_.resize(i + 1, false);
    pages_[i] = true;
  } catch (const std::bad_alloc&) {
    all_ = true;
  }
}

bool EditedPages::Contains(int32_t index) const noexcept {
  std::lock_guard<std::mutex> guard(mutex_);
  if (all_ || index < 0) return true;
  const size_t i = static_cast<size_t>(index);
  return i < pages_.size() && pages_[i];
}
