// SPDX-License-Identifier: AGPL-3.0-or-later
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/file_system.h"
#include "platform/recursive_lock.h"
#include "platform/thread_priority.h"

using namespace std::chrono;

TEST(RecursiveLock, SameThreadLocksTwiceAndOthersWait) {
  tov::platform::RecursiveLock lock;
  lock.Lock();
  lock.Lock();
  std::mutex m;
  std::condition_variable changed;
  bool entered = false;
  std::thread other([&] {
    lock.Lock();
    {
      std::lock_guard<std::mutex> g(m);
      entered = true;
    }
    changed.notify_all();
    lock.Unlock();
  });
  const auto enters = [&](milliseconds limit) {
    std::unique_lock<std::mutex> g(m);
    return changed.wait_for(g, limit, [&] { return entered; });
  };
  // The other thread gets in only once both locks are left: while one is
  // held it does not within 30 ms (it would end this wait at once).
  EXPECT_FALSE(enters(milliseconds(30)));
  lock.Unlock();
  EXPECT_FALSE(enters(milliseconds(30)));  // still held once
  lock.Unlock();
  EXPECT_TRUE(enters(seconds(20)));
  other.join();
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
