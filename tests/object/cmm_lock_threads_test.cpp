// SPDX-License-Identifier: AGPL-3.0-or-later
// cmmLock with other threads about: a stray unlock (from a thread that does
// not hold the lock) while another thread holds the lock, or holds it and a
// third waits for it, leaves the lock and its count as they were. Every wait
// has a time limit; a thread that a broken lock leaves blocked is detached
// and the test fails.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "object/cmm_lock.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kLimit = 10s;

// A thread that takes the lock, says so, and leaves it when told.
class Holder {
 public:
  explicit Holder(cmmLock& lock)
      : thread_([this, &lock] {
          lock.Lock();
          Set(&holding_);
          std::unique_lock<std::mutex> guard(mutex_);
          changed_.wait_for(guard, kLimit, [&] { return release_; });
          guard.unlock();
          lock.Unlock();
          Set(&done_);
        }) {}
  ~Holder() {
    Release();
    if (WaitFor(&done_)) {
      thread_.join();
    } else {
      thread_.detach();  // blocked in the lock: the test has failed already
    }
  }
  // True once the thread holds the lock (false after the limit).
  bool WaitHolding() { return WaitFor(&holding_); }
  // True when the thread holds the lock within limit.
  bool HoldsWithin(std::chrono::milliseconds limit) { return WaitFor(&holding_, limit); }
  void Release() { Set(&release_); }
  bool WaitDone() { return WaitFor(&done_); }

 private:
  void Set(bool* flag) {
    std::lock_guard<std::mutex> guard(mutex_);
    *flag = true;
    changed_.notify_all();
  }
  bool WaitFor(bool* flag, std::chrono::milliseconds limit = kLimit) {
    std::unique_lock<std::mutex> guard(mutex_);
    return changed_.wait_for(guard, limit, [&] { return *flag; });
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false, release_ = false, done_ = false;
  std::thread thread_;
};

// A stray unlock from a thread of its own, waited for with the limit.
void StrayUnlock(cmmLock& lock) {
  std::thread stray([&] { lock.Unlock(); });
  stray.join();  // Unlock never waits
}

// True when count reaches n within the limit.
bool CountReaches(cmmLock& lock, int32_t n) {
  const auto until = std::chrono::steady_clock::now() + kLimit;
  while (lock.Count() != n) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(CmmLockThreads, AStrayUnlockWhileAnotherThreadHoldsChangesNothing) {
  cmmLock lock;
  {
    Holder a(lock);
    ASSERT_TRUE(a.WaitHolding());
    StrayUnlock(lock);
    lock.Unlock();  // this thread holds nothing either
    EXPECT_EQ(lock.Count(), 1);
    // Still held by a: another thread gets in only once a leaves.
    Holder b(lock);
    EXPECT_FALSE(b.HoldsWithin(50ms));
    a.Release();
    ASSERT_TRUE(a.WaitDone());
    EXPECT_TRUE(b.WaitHolding());
    EXPECT_EQ(lock.Count(), 1);
  }
  EXPECT_EQ(lock.Count(), 0);
  // And the lock works as before for this thread.
  lock.Lock();
  lock.Lock();
  EXPECT_EQ(lock.Count(), 2);
  lock.Unlock();
  lock.Unlock();
  EXPECT_EQ(lock.Count(), 0);
}

TEST(CmmLockThreads, AStrayUnlockWhileAThreadWaitsLetsNoOneIn) {
  cmmLock lock;
  Holder a(lock);
  ASSERT_TRUE(a.WaitHolding());
  Holder waiting(lock);
  ASSERT_TRUE(CountReaches(lock, 2));  // waiting is counted before it enters
  StrayUnlock(lock);
  EXPECT_EQ(lock.Count(), 2);
  EXPECT_FALSE(waiting.HoldsWithin(50ms));
  a.Release();
  ASSERT_TRUE(a.WaitDone());
  ASSERT_TRUE(waiting.WaitHolding());
  waiting.Release();
  ASSERT_TRUE(waiting.WaitDone());
  EXPECT_EQ(lock.Count(), 0);
  // Nothing was left held: a new thread takes the lock at once.
  Holder next(lock);
  EXPECT_TRUE(next.WaitHolding());
}

}  // namespace
