// A manual-reset event: once set it stays set (every waiter passes) until it
// is reset.
#ifndef TOVPDF_PLATFORM_MANUAL_RESET_EVENT_H
#define TOVPDF_PLATFORM_MANUAL_RESET_EVENT_H

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
// windows.h names GetClassName as a macro (GetClassNameW): in a file that
// includes the public header first, the interfaces' slot would be renamed
// below it and no longer overridden.
#undef GetClassName
#else
#include <condition_variable>
#include <mutex>
#endif

namespace tov::platform {

class ManualResetEvent {
 public:
  explicit ManualResetEvent(bool initiallySet = false);
  ~ManualResetEvent();
  ManualResetEvent(const ManualResetEvent&) = delete;
  ManualResetEvent& operator=(const ManualResetEvent&) = delete;

  void Set() noexcept;
  void Reset() noexcept;
  bool IsSet() noexcept;
  // Waits until the event is set or timeoutMs milliseconds have passed.
  // Returns true when the event is set. A negative timeout waits forever.
  bool Wait(int64_t timeoutMs) noexcept;

 private:
#if defined(_WIN32)
  HANDLE handle_;
#else
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_;
#endif
};

}  // namespace tov::platform

#endif
