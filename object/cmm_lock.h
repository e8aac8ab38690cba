// SPDX-License-Identifier: AGPL-3.0-or-later
// cmmLock: the counted recursive lock that guards the module's shared state,
// and cmmAutoLock, its scope guard.
#ifndef TOVPDF_OBJECT_CMM_LOCK_H
#define TOVPDF_OBJECT_CMM_LOCK_H

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/recursive_lock.h"

class cmmLock {
 public:
  cmmLock() = default;
  ~cmmLock() = default;
  cmmLock(const cmmLock&) = delete;
  cmmLock& operator=(const cmmLock&) = delete;

  // Counts the call (waiting threads included), then enters the lock.
  void Lock() noexcept;
  // Leaves the lock once when the calling thread holds it. An unlock from a
  // thread that does not hold it (none holds it, or another thread holds it
  // or waits for it) does nothing at all: it neither leaves the lock nor
  // changes the count, so a stray unlock cannot unbalance the next
  // lock/unlock pair nor let a waiting thread in.
  void Unlock() noexcept;
  // Lock calls not yet matched by an unlock, waiting threads included.
  int32_t Count() const noexcept { return count_.load(); }

 private:
  std::atomic<int32_t> count_{0};
  // The thread that holds the lock (none: a default id) and how many times
  // it entered; depth_ is read and written only by that thread.
  std::atomic<std::thread::id> owner_{};
  int32_t depth_ = 0;
  tov::platform::RecursiveLock section_;
};

// The one scope guard of a cmmLock: holds the lock from its making to its
// end. Made from a null pointer (a document whose lock was never made, a
// page never loaded) it holds nothing. The lock is recursive, so code that
// already holds it may take it again.
class cmmAutoLock {
 public:
  explicit cmmAutoLock(cmmLock& lock) noexcept : cmmAutoLock(&lock) {}
  explicit cmmAutoLock(cmmLock* lock) noexcept : lock_(lock) {
    if (lock_ != nullptr) lock_->Lock();
  }
  ~cmmAutoLock() {
    if (lock_ != nullptr) lock_->Unlock();
  }
  cmmAutoLock(const cmmAutoLock&) = delete;
  cmmAutoLock& operator=(const cmmAutoLock&) = delete;

 private:
  cmmLock* lock_;
};

#endif
