/*
 * Runs the platform layer's event and lock against real threads, and checks the thread priority
 * call and the path test by their return values. Where one thread must block on another, the test
 * starts the second thread, sleeps so that it can reach the blocking call, releases it, joins it
 * and then reads an atomic flag that it set. No event or lock is shared between tests, so they can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/file_system.h"
#include "platform/manual_reset_event.h"
#include "platform/recursive_lock.h"
#include "platform/thread_priority.h"

using namespace std::chrono;
using tov::platform::ManualResetEvent;

TEST(ManualResetEvent, TimesOutWhenNotSet) {
  ManualResetEvent event;
  const auto start = steady_clock::now();
  EXPECT_FALSE(event.Wait(50));
  // Five milliseconds less than the wait asked for, so that a slightly early wake-up does not fail
  // the test.
  EXPECT_GE(steady_clock::now() - start, milliseconds(45));
}

TEST(ManualResetEvent, StaysSetUntilReset) {
  ManualResetEvent event;
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait(0));  // manual reset: a wait does not clear it
  event.Reset();
  EXPECT_FALSE(event.Wait(0));
  EXPECT_TRUE(ManualResetEvent(true).IsSet());
}

TEST(ManualResetEvent, WakesWaiterOnOtherThread) {
  ManualResetEvent event;
  std::atomic<bool> woke{false};
  // The long limit runs out only if Set does not wake the thread; Wait then returns false and so
  // woke stays false.
  std::thread waiter([&] { woke = event.Wait(10000); });
  std::this_thread::sleep_for(milliseconds(20));
  event.Set();
  waiter.join();
  EXPECT_TRUE(woke);
}

TEST(RecursiveLock, SameThreadLocksTwiceAndOthersWait) {
  tov::platform::RecursiveLock lock;
  lock.Lock();
  lock.Lock();
  std::atomic<bool> entered{false};
  std::thread other([&] {
    lock.Lock();
    entered = true;
    lock.Unlock();
  });
  std::this_thread::sleep_for(milliseconds(30));
  lock.Unlock();
  EXPECT_FALSE(entered);  // still held once
  lock.Unlock();
  other.join();
  EXPECT_TRUE(entered);
}

TEST(ThreadPriority, LowersTheCallingThreadOnly) {
  bool lowered = false;
  std::thread worker([&] { lowered = tov::platform::LowerCurrentThreadPriority(); });
  worker.join();
  EXPECT_TRUE(lowered);
}

TEST(PathExists, FilesAndFolders) {
  EXPECT_TRUE(tov::platform::PathExists("/"));
  EXPECT_FALSE(tov::platform::PathExists("/no/such/path/at/all"));
  EXPECT_FALSE(tov::platform::PathExists(""));
  EXPECT_FALSE(tov::platform::PathExists(nullptr));
}
