// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/engine_locks.h"

#include "engine/engine_version.h"

#include <chrono>
#include <thread>

#ifndef NDEBUG
#include <cstdio>
#include <cstdlib>
#endif

namespace tov::engine {

namespace {

#ifndef NDEBUG
// The lock numbers this thread holds, one bit each.
thread_local unsigned gHeld = 0;

[[noreturn]] void LockRuleBroken(const char* what, int lock) noexcept {
  std::fprintf(stderr, "engine lock %d: %s (held: 0x%x)\n", lock, what, gHeld);
  std::abort();
}

void CheckTaken(int lock) noexcept {
  if (lock < 0 || lock >= FZ_LOCK_MAX) LockRuleBroken("not a lock number", lock);
  // Lock n while holding any lock i <= n: a re-entry (i == n) would deadlock
  // on a plain mutex, an order violation could deadlock against a thread.
  const unsigned atOrBelow = (2u << lock) - 1;
  if ((gHeld & atOrBelow) != 0) LockRuleBroken("taken while it or a lower one is held", lock);
  gHeld |= 1u << lock;
}

void CheckReleased(int lock) noexcept {
  if (lock < 0 || lock >= FZ_LOCK_MAX || (gHeld & (1u << lock)) == 0)
    LockRuleBroken("released but not held", lock);
  gHeld &= ~(1u << lock);
}
#else
void CheckTaken(int) noexcept {}
void CheckReleased(int) noexcept {}
#endif

// The engine's locks (and those standing in for them) this thread holds,
// and whether it gives way (SetGiveWay).
// Read on every engine lock (every allocation): in the initial-exec model
// the thread's copy is found without a call into the dynamic linker, which
// the default model for a shared library makes on each access (measured:
// 3 % of a page's first drawing, a sixth of what the locks cost it).
#if defined(__GNUC__) && !defined(_WIN32)
#define TOV_FAST_TLS __attribute__((tls_model("initial-exec")))
#else
#define TOV_FAST_TLS
#endif
// depth counts only on a thread that gives way (the only reader of it):
// SetGiveWay is called where the thread holds none of the locks, so the
// count starts and ends at zero, and a thread that never gives way does no
// more per lock than reading giveWay.
struct ThreadLocks {
  int depth = 0;
  EngineLocks::GiveWay giveWay = nullptr;
};
thread_local ThreadLocks gThread TOV_FAST_TLS;

// How long a thread that gives way waits before it asks again.
constexpr std::chrono::microseconds kGiveWayRecheck{250};

#if defined(__GNUC__)
#define TOV_COLD __attribute__((noinline, cold))
#define TOV_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define TOV_COLD
#define TOV_UNLIKELY(x) (x)
#endif

// Out of line: the engine takes its locks many thousand times for one page,
// and a thread that gives way is the rare case.
TOV_COLD void GiveWayBeforeLock(ThreadLocks& self) noexcept {
  if (self.depth == 0) EngineLocks::GiveWayNow();
  ++self.depth;
}

}  // namespace

void EngineLocks::SetGiveWay(GiveWay mustWait) noexcept {
#ifndef NDEBUG
  if (gHeld != 0) LockRuleBroken("give-way set while an engine lock is held", 0);
#endif
  gThread.depth = 0;
  gThread.giveWay = mustWait;
}

void EngineLocks::GiveWayNow() noexcept {
  ThreadLocks& self = gThread;
  if (self.giveWay == nullptr || self.depth != 0) return;
  while (self.giveWay()) std::this_thread::sleep_for(kGiveWayRecheck);
}

fz_locks_context EngineLocks::Callbacks() noexcept {
  fz_locks_context locks;
  locks.user = this;
  locks.lock = Lock;
  locks.unlock = Unlock;
  return locks;
}

void EngineLocks::NoteTaken(int lock) noexcept {
  CheckTaken(lock);
  ThreadLocks& self = gThread;
  if (self.giveWay != nullptr) ++self.depth;
}

void EngineLocks::NoteReleased(int lock) noexcept {
  CheckReleased(lock);
  ThreadLocks& self = gThread;
  if (self.giveWay != nullptr) --self.depth;
}

// While the process has one thread, that thread is not one of the module's
// own workers, the only ones that give way: it has nobody to give way to.
void EngineLocks::Lock(void* user, int lock) noexcept {
  CheckTaken(lock);
  tov::platform::ShortLock& taken = static_cast<EngineLocks*>(user)->locks_[lock].lock;
  if (!tov::platform::ShortLock::ProcessHasOneThread()) {
    ThreadLocks& self = gThread;
    if (TOV_UNLIKELY(self.giveWay != nullptr)) GiveWayBeforeLock(self);
  }
  taken.Lock();
}

void EngineLocks::Unlock(void* user, int lock) noexcept {
  CheckReleased(lock);
  tov::platform::ShortLock& taken = static_cast<EngineLocks*>(user)->locks_[lock].lock;
  if (!tov::platform::ShortLock::ProcessHasOneThread()) {
    ThreadLocks& self = gThread;
    if (TOV_UNLIKELY(self.giveWay != nullptr)) --self.depth;
  }
  taken.Unlock();
}

}  // namespace tov::engine
