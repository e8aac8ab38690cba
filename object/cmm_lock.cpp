// SPDX-License-Identifier: AGPL-3.0-or-later
#include "object/cmm_lock.h"

// Counts an entry before waiting for the section, and leaves the section only after taking one
// count back.
void cmmLock::Lock() noexcept {
  count_.fetch_add(1);
  section_.Lock();
}

void cmmLock::Unlock() noexcept {
  int32_t before = count_.load();
  while (before >= 1) {
    if (count_.compare_exchange_weak(before, before - 1)) {
      section_.Unlock();
      return;
    }
  }
}
