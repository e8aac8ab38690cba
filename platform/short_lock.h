// SPDX-License-Identifier: AGPL-3.0-or-later
// A lock for short critical sections that several threads take at once.
//
// The engine's locks guard a reference count, a hash lookup in the glyph
// cache, an allocation: a few hundred instructions, taken many thousand times
// for one page. So the lock costs what it must and no more:
//  - taking and leaving a free lock is one atomic instruction each, inline,
//    with no holder bookkeeping and no call into the C library;
//  - while the process has one thread only (the C library says so, and says
//    otherwise before a second thread starts) no other thread can take it,
//    and the lock is a plain flag, as the C library's own mutexes do then;
//  - a thread that finds it held spins for a short while (the holder is
//    about to leave) and only then sleeps in the kernel until it is woken.
// Not recursive; leaving a lock the thread does not hold is not allowed.
#ifndef TOVPDF_PLATFORM_SHORT_LOCK_H
#define TOVPDF_PLATFORM_SHORT_LOCK_H

#if defined(_WIN32)

namespace tov::platform {

class ShortLock {
 public:
  ShortLock() noexcept;
  ~ShortLock();
  ShortLock(const ShortLock&) = delete;
  ShortLock& operator=(const ShortLock&) = delete;

  // Whether the process has one thread only: not known here, so false.
  static bool ProcessHasOneThread() noexcept { return false; }

  void Lock() noexcept;
  void Unlock() noexcept;

 private:
  // A CRITICAL_SECTION, opaque as in RecursiveLock (recursive_lock.h says
  // why no header includes <windows.h>).
  alignas(8) unsigned char section_[40];
};

}  // namespace tov::platform

#else

#include <atomic>
#include <cstdint>

#if defined(__has_include)
#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#define TOV_SINGLE_THREADED() (__libc_single_threaded != 0)
#endif
#endif
#ifndef TOV_SINGLE_THREADED
#define TOV_SINGLE_THREADED() false
#endif

namespace tov::platform {

class ShortLock {
 public:
  ShortLock() noexcept = default;
  ~ShortLock() = default;
  ShortLock(const ShortLock&) = delete;
  ShortLock& operator=(const ShortLock&) = delete;

  // Whether the process has one thread only (as far as the C library
  // tells; false where it does not): no other thread can take a lock then.
  static bool ProcessHasOneThread() noexcept { return TOV_SINGLE_THREADED(); }

  void Lock() noexcept {
    if (TOV_SINGLE_THREADED() && word_.load(std::memory_order_relaxed) == kFree) {
      word_.store(kHeld, std::memory_order_relaxed);
      return;
    }
    uint32_t expected = kFree;
    if (__builtin_expect(word_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                                       std::memory_order_relaxed),
                         1))
      return;
    LockHeld();
  }

  void Unlock() noexcept {
    // With one thread there is nobody to wake.
    if (TOV_SINGLE_THREADED()) {
      word_.store(kFree, std::memory_order_relaxed);
      return;
    }
    if (__builtin_expect(word_.exchange(kFree, std::memory_order_release) == kWaited, 0)) WakeOne();
  }

 private:
  // kWaited: held, and a thread may sleep on it (its leaving wakes one).
  static constexpr uint32_t kFree = 0, kHeld = 1, kWaited = 2;

  // The wait for a lock another thread holds, and the wake of a sleeper.
  void LockHeld() noexcept;
  void WakeOne() noexcept;

  std::atomic<uint32_t> word_{kFree};
};

}  // namespace tov::platform

#endif

#endif
