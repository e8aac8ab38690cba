// SPDX-License-Identifier: AGPL-3.0-or-later
#include "object/cmm_lock.h"

void cmmLock::Lock() noexcept {
  count_.fetch_add(1);
  section_.Lock();
  if (depth_++ == 0) owner_.store(std::this_thread::get_id());
}

void cmmLock::Unlock() noexcept {
  // Only the holder sees its own id here: every other thread, and the
  // holder once it has left for the last time, sees another one.
  if (owner_.load() != std::this_thread::get_id()) return;
  count_.fetch_sub(1);
  if (--depth_ == 0) owner_.store(std::thread::id());
  section_.Unlock();
}
