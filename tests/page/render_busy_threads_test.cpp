// SPDX-License-Identifier: AGPL-3.0-or-later
// How many threads draw a render's bands at this moment: what background
// work reads to leave those processors to the render. The threads of a job
// while it runs (fewer when it has fewer parts), none before or after.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "module/tovpdf_module.h"
#include "page/render_threads.h"

namespace {

using tov::page::RenderThreads;

// Four threads, the caller included, whatever this machine has.
const bool kThreadsSet = setenv(RenderThreads::kThreadsVariable, "4", 1) == 0;

struct Seen {
  std::atomic<int> lowest{1000};
  std::atomic<int> highest{0};
  std::atomic<int> started{0};
  int parts = 0;

  static void Part(void* data, int, fz_context*) noexcept {
    Seen& seen = *static_cast<Seen*>(data);
    // Every part waits for the others to start where there are threads for
    // them, so that each sees the job at its widest.
    ++seen.started;
    const int wanted = std::min(seen.parts, 4);
    while (seen.started.load() < wanted) std::this_thread::yield();
    const int busy = RenderThreads::Busy();
    int low = seen.lowest.load();
    while (busy < low && !seen.lowest.compare_exchange_weak(low, busy)) {
    }
    int high = seen.highest.load();
    while (busy > high && !seen.highest.compare_exchange_weak(high, busy)) {
    }
  }
};

TEST(RenderThreadsBusy, CountsTheThreadsOfTheRunningJobOnly) {
  ASSERT_TRUE(kThreadsSet);
  fz_context* ctx = CTovpdfModule::Instance()->Context();
  RenderThreads* pool = RenderThreads::Shared(ctx);
  ASSERT_NE(pool, nullptr);
  ASSERT_EQ(pool->Size(), 3);
  const struct {
    int parts;
    int busy;
  } cases[] = {{1, 1}, {2, 2}, {4, 4}, {9, 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(RenderThreads::Busy(), 0) << c.parts;
    Seen seen;
    seen.parts = c.parts;
    pool->Run(&Seen::Part, nullptr, &seen, c.parts, ctx);
    EXPECT_EQ(seen.lowest.load(), c.busy) << c.parts;
    EXPECT_EQ(seen.highest.load(), c.busy) << c.parts;
  }
  EXPECT_EQ(RenderThreads::Busy(), 0);
}

}  // namespace
