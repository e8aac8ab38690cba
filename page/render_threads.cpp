// SPDX-License-Identifier: AGPL-3.0-or-later
#include "page/render_threads.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <system_error>

#include "platform/processors.h"

namespace tov::page {

namespace {

// The value of TOVPDF_RENDER_THREADS: a whole number from 1 up, or 0 when
// the variable is not set or holds anything else.
int ThreadsFromEnvironment() noexcept {
  const char* text = std::getenv(RenderThreads::kThreadsVariable);
  if (text == nullptr || *text == 0) return 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != 0 || value < 1) return 0;
  return value > 256 ? 256 : static_cast<int>(value);
}

// The pool once Shared made it (null before, or when none could be made).
std::atomic<RenderThreads*> made{nullptr};

// Threads of a running job (RenderThreads::Busy).
std::atomic<int> busyThreads{0};

}  // namespace

int RenderThreads::Busy() noexcept { return busyThreads.load(std::memory_order_relaxed); }

int RenderThreads::ConfiguredCount() noexcept {
  static const int count = [] {
    const int configured = ThreadsFromEnvironment();
    if (configured > 0) return configured;
    const int processors = tov::platform::UsableProcessorCount();
    return processors < kMaxThreads ? processors : kMaxThreads;
  }();
  return count;
}

RenderThreads* RenderThreads::Shared(fz_context* base) noexcept {
  // Made once and kept for the life of the process (its threads never end,
  // so it is never destroyed either; see the header).
  static RenderThreads* const shared = [base]() -> RenderThreads* {
    const int threads = ConfiguredCount() - 1;
    if (threads < 1 || base == nullptr) return nullptr;
    RenderThreads* pool = new (std::nothrow) RenderThreads();
    if (pool == nullptr) return nullptr;
    pool->Start(base, threads);
    if (pool->Size() == 0) {
      delete pool;
      return nullptr;
    }
    return pool;
  }();
  made.store(shared, std::memory_order_release);
  return shared;
}

void RenderThreads::DropCachedGlyphs() noexcept {
  RenderThreads* pool = made.load(std::memory_order_acquire);
  if (pool == nullptr) return;
  // No job runs while runMutex_ is held, so no thread uses its context.
  std::lock_guard<std::mutex> one(pool->runMutex_);
  for (fz_context* ctx : pool->contexts_) fz_purge_glyph_cache(ctx);
}

void RenderThreads::Start(fz_context* base, int threads) noexcept {
  try {
    contexts_.reserve(threads);
    threads_.reserve(threads);
    caches_.reserve(threads);
    for (int i = 0; i < threads; ++i) {
      // A glyph cache of the thread's own: a glyph missing from the shared
      // cache is rasterised under the cache's lock, so every band waited for
      // every other band's new glyphs (a third of the lock's takings were
      // contended with eight threads). Made before the clone (it may throw);
      // a thread whose cache cannot be attached shares the host's.
      caches_.push_back(std::make_unique<tov::engine::OwnGlyphCache>());
      fz_context* ctx = fz_clone_context(base);
      if (ctx == nullptr) break;
      caches_.back()->Attach(ctx);
      try {
        threads_.emplace_back(&RenderThreads::Work, this, ctx);
      } catch (const std::system_error&) {
        fz_drop_context(ctx);
        break;
      }
      contexts_.push_back(ctx);
    }
  } catch (const std::bad_alloc&) {
    // Keep the threads that were started.
  }
}

bool RenderThreads::RunNextPart(std::unique_lock<std::mutex>& lock, fz_context* ctx) noexcept {
  Job* job = job_;
  if (job == nullptr || job->next >= job->parts) return false;
  const int part = job->next++;
  lock.unlock();
  job->part(job->data, part, ctx);
  lock.lock();
  // The job stays alive until its last part is counted: its caller waits
  // for that under this lock.
  if (++job->finished == job->parts) jobFinished_.notify_all();
  return true;
}

void RenderThreads::Work(fz_context* ctx) noexcept {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    workAvailable_.wait(lock, [this] { return job_ != nullptr && job_->next < job_->parts; });
    while (RunNextPart(lock, ctx)) {
    }
  }
}

void RenderThreads::Run(PartFunction part, AsideFunction aside, void* data, int parts,
                        fz_context* callerCtx) noexcept {
  std::lock_guard<std::mutex> one(runMutex_);
  const int busy = parts < Size() + 1 ? parts : Size() + 1;
  busyThreads.fetch_add(busy, std::memory_order_relaxed);
  Job job;
  job.part = part;
  job.data = data;
  job.parts = parts;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    job_ = &job;
  }
  workAvailable_.notify_all();
  if (aside != nullptr) aside(data);
  std::unique_lock<std::mutex> lock(mutex_);
  while (RunNextPart(lock, callerCtx)) {
  }
  jobFinished_.wait(lock, [&] { return job.finished == job.parts; });
  job_ = nullptr;
  busyThreads.fetch_sub(busy, std::memory_order_relaxed);
}

}  // namespace tov::page
