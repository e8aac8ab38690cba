// A recursive mutual-exclusion lock: the same thread may lock again while it
// holds the lock; every lock needs its own unlock.
#ifndef TOVPDF_PLATFORM_RECURSIVE_LOCK_H
#define TOVPDF_PLATFORM_RECURSIVE_LOCK_H

#if defined(_WIN32)
#include <windows.h>
// windows.h names GetClassName as a macro (GetClassNameW): in a file that
// includes the public header first, the interfaces' slot would be renamed
// below it and no longer overridden.
#undef GetClassName
#else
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
  CRITICAL_SECTION section_;
#else
  std::recursive_mutex mutex_;
#endif
};

}  // namespace tov::platform

#endif
