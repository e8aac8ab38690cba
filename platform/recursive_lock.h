// SPDX-License-Identifier: AGPL-3.0-or-later
// A recursive mutual-exclusion lock: the same thread may lock again while it
// holds the lock; every lock needs its own unlock.
#ifndef TOVPDF_PLATFORM_RECURSIVE_LOCK_H
#define TOVPDF_PLATFORM_RECURSIVE_LOCK_H

#if !defined(_WIN32)
#include <mutex>
#endif

namespace tov::platform {

class RecursiveLock {
 public:
  RecursiveLock();
  ~RecursiveLock();
  RecursiveLock(const RecursiveLock&) = delete;
  RecursiveLock& operator=(const RecursiveLock&) = delete;

  void Lock() noexcept;
  void Unlock() noexcept;

 private:
#if defined(_WIN32)
  // A CRITICAL_SECTION (40 bytes on 64-bit Windows), opaque here so that no
  // header of the module includes <windows.h>: its macros (GetClassName
  // among them) would rename the interfaces' slots in every file that
  // includes it after the public header.
  alignas(8) unsigned char section_[40];
#else
  std::recursive_mutex mutex_;
#endif
};

}  // namespace tov::platform

#endif
