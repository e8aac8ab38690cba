// SPDX-License-Identifier: AGPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/file_system.h"
#include "platform/recursive_lock.h"
#include "platform/thread_priority.h"

using namespace std::chrono;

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
  // Gives the other thread time to start and block in Lock. Without the pause, entered could be
  // false below only because that thread had not run yet.
  std::this_thread::sleep_for(milliseconds(30));
  lock.Unlock();
  EXPECT_FALSE(entered);  // still held once
  lock.Unlock();
  // The join comes before the last check because the second Unlock merely lets the other thread go
  // on; it may not have set entered yet.
  other.join();
  EXPECT_TRUE(entered);
}

TEST(ThreadPriority, LowersTheCallingThreadOnly) {
  bool lowered = false;
  // Done on a short-lived worker so that the test runner's own thread is not the one lowered.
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
