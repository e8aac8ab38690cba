// SPDX-License-Identifier: AGPL-3.0-or-later
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "platform/recursive_lock.h"
#include "platform/short_lock.h"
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

// Threads that meet on the lock all the time (the holder leaves at once: the
// others get it while they spin) and threads that find it held for long (they
// go to sleep and must be woken, one by one, by each leaving): every increment
// of a plain counter made under the lock counts, and ThreadSanitizer sees each
// one ordered after the one before.
TEST(ShortLock, EachHolderAloneWhetherOthersSpinOrSleep) {
  struct Case {
    const char* name;
    int threads;
    int rounds;
    microseconds held;
  };
  const Case cases[] = {
      {"held briefly", 4, 20000, microseconds(0)},
      {"held for long", 4, 20, microseconds(2000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tov::platform::ShortLock lock;
    long counter = 0;
    std::vector<std::thread> threads;
    // Held by this thread while the others start, so that they all find it
    // taken at first.
    lock.Lock();
    for (int t = 0; t < c.threads; ++t)
      threads.emplace_back([&] {
        for (int r = 0; r < c.rounds; ++r) {
          lock.Lock();
          const long seen = counter;
          if (c.held.count() > 0) std::this_thread::sleep_for(c.held);
          counter = seen + 1;
          lock.Unlock();
        }
      });
    std::this_thread::sleep_for(milliseconds(20));
    lock.Unlock();
    for (std::thread& thread : threads) thread.join();
    lock.Lock();  // free again: taken at once
    EXPECT_EQ(counter, static_cast<long>(c.threads) * c.rounds);
    lock.Unlock();
  }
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
