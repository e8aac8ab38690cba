// SPDX-License-Identifier: AGPL-3.0-or-later
// The render threads' pool: every part of a job runs exactly once, each on a
// thread with its own engine context, the caller's work aside first; jobs
// from several threads at once wait for each other.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "module/tovpdf_module.h"
#include "page/render_threads.h"

namespace {

using tov::page::RenderThreads;

// Three threads, the caller included, whatever this machine has.
const bool kThreadsSet = setenv(RenderThreads::kThreadsVariable, "3", 1) == 0;

// Record of one job, shared by the threads that run it. Part counters and flags are atomic; the
// map needs the mutex because an insert can restructure it under another thread.
struct Job {
  std::vector<std::atomic<int>> runs;
  std::mutex mutex;
  std::map<std::thread::id, std::set<fz_context*>> contexts;  // per thread
  std::thread::id caller;
  fz_context* callerCtx = nullptr;
  std::atomic<bool> asideDone{false};
  std::atomic<int> partsBeforeAside{0};
  std::atomic<bool> asideOnCaller{false};

  // Sizes the counters once, since a vector of atomics can't grow: its elements can be neither
  // copied nor moved.
  explicit Job(int parts) : runs(parts) {}

  static void Part(void* data, int part, fz_context* ctx) noexcept {
    Job& job = *static_cast<Job*>(data);
    // Only parts on the calling thread count here; a pool thread may start a part while the caller
    // is still in Aside.
    if (!job.asideDone.load() && std::this_thread::get_id() == job.caller) ++job.partsBeforeAside;
    ++job.runs[part];
    std::lock_guard<std::mutex> guard(job.mutex);
    job.contexts[std::this_thread::get_id()].insert(ctx);
  }
  static void Aside(void* data) noexcept {
    Job& job = *static_cast<Job*>(data);
    job.asideOnCaller = std::this_thread::get_id() == job.caller;
    job.asideDone = true;
  }
};

// Runs the job from the current thread, with ctx as the context for the parts this thread draws
// itself. The caller's id must be stored before Run, because Part and Aside compare against it
// without a lock.
void RunJob(Job* job, fz_context* ctx) {
  job->caller = std::this_thread::get_id();
  job->callerCtx = ctx;
  RenderThreads::Shared(CTovpdfModule::Instance()->Context())->Run(&Job::Part, &Job::Aside, job, static_cast<int>(job->runs.size()), ctx);
}

TEST(RenderPool, EveryPartOnceOnAThreadWithItsOwnContext) {
  ASSERT_TRUE(kThreadsSet);
  ASSERT_EQ(RenderThreads::ConfiguredCount(), 3);
  RenderThreads* pool = RenderThreads::Shared(CTovpdfModule::Instance()->Context());
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->Size(), 2);
  EXPECT_EQ(RenderThreads::Shared(CTovpdfModule::Instance()->Context()), pool);  // made once

  fz_context* ctx = CTovpdfModule::Instance()->Context();
  // 0 parts still expects Aside to run, 1 and 2 leave threads without work, 3 matches the thread
  // count, and 50 makes threads take several parts.
  for (int parts : {0, 1, 2, 3, 50}) {
    SCOPED_TRACE(parts);
    Job job(parts);
    RunJob(&job, ctx);
    for (int i = 0; i < parts; ++i) EXPECT_EQ(job.runs[i].load(), 1) << i;
    EXPECT_TRUE(job.asideOnCaller.load());
    EXPECT_EQ(job.partsBeforeAside.load(), 0);
    std::set<fz_context*> seen;
    for (const auto& [thread, contexts] : job.contexts) {
      ASSERT_EQ(contexts.size(), 1u);  // one context per thread
      fz_context* used = *contexts.begin();
      if (thread == job.caller)
        EXPECT_EQ(used, ctx);
      else
        EXPECT_NE(used, ctx);
      EXPECT_TRUE(seen.insert(used).second);  // and one thread per context
    }
    // An upper bound, two pool threads plus the caller: a thread that got no part leaves no entry.
    EXPECT_LE(job.contexts.size(), 3u);
  }
}

TEST(RenderPool, JobsFromSeveralThreadsWaitForEachOther) {
  RenderThreads* pool = RenderThreads::Shared(CTovpdfModule::Instance()->Context());
  ASSERT_NE(pool, nullptr);
  fz_context* base = CTovpdfModule::Instance()->Context();
  constexpr int kCallers = 3;
  std::vector<fz_context*> contexts;
  // An engine context must not be used by two threads at once, so each caller gets its own clone.
  for (int i = 0; i < kCallers; ++i) contexts.push_back(fz_clone_context(base));
  std::vector<std::unique_ptr<Job>> jobs;
  // Held by pointer because a Job, with its mutex and atomics, can't be moved.
  for (int i = 0; i < kCallers; ++i) jobs.push_back(std::make_unique<Job>(40));
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i)
    callers.emplace_back([&, i] {
      for (int round = 0; round < 5; ++round) RunJob(jobs[i].get(), contexts[i]);
    });
  // Joining comes first: the counters are then final and no caller still uses its clone when it is
  // dropped.
  for (std::thread& t : callers) t.join();
  // Counters add up over the rounds, so each of the 40 parts ends at 5; a lost part would show
  // less, a repeated one more.
  for (const auto& job : jobs)
    for (const auto& runs : job->runs) EXPECT_EQ(runs.load(), 5);
  for (fz_context* ctx : contexts) fz_drop_context(ctx);
}

}  // namespace
