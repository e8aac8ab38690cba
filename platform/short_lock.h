// SPDX-License-Identifier: AGPL-3.0-or-later
// A lock for short critical sections that several threads take at once.
//
// The engine's locks guard a reference count, a hash lookup in the glyph
// cache, an allocation: a few hundred instructions. When threads draw the
// bands of one page they meet on these many thousand times per page, and a
// plain mutex then puts a thread to sleep and wakes it again through the
// kernel each time, which costs far more than the wait. This lock spins for
// a short while first and only then sleeps. Not recursive.
#ifndef TOVPDF_PLATFORM_SHORT_LOCK_H
#define TOVPDF_PLATFORM_SHORT_LOCK_H

#if !defined(_WIN32)
#include <pthread.h>
#endif

namespace tov::platform {

class ShortLock {
 public:
  ShortLock() noexcept;
  ~ShortLock();
  ShortLock(const ShortLock&) = delete;
  ShortLock& operator=(const ShortLock&) = delete;

  void Lock() noexcept;
  void Unlock() noexcept;

 private:
#if defined(_WIN32)
  // A CRITICAL_SECTION, opaque as in RecursiveLock (recursive_lock.h says
  // why no header includes <windows.h>).
  alignas(8) unsigned char section_[40];
#else
  pthread_mutex_t mutex_;
#endif
};

}  // namespace tov::platform

#endif
