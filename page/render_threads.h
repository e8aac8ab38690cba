// SPDX-License-Identifier: AGPL-3.0-or-later
// RenderThreads: the small pool of threads that draws the bands of a large
// page render.
//
// Made once for the process, on the first render that can use it, and never
// taken down: the threads wait for work for as long as the process lives, so
// a page turn never pays for starting a thread. Each thread works on its own
// clone of the engine context of the host's threads (a context is used by one
// thread at a time; the clones share the engine's resource store under its
// locks) and a glyph cache of its own (engine/own_glyph_cache.h).
//
// How many threads a render uses: the processors this process may run on,
// at most kMaxThreads, the calling thread included. The environment
// variable TOVPDF_RENDER_THREADS, read once when the pool is made, sets the
// number instead (a whole number from 1 up; 1 turns banded rendering off).
#ifndef TOVPDF_PAGE_RENDER_THREADS_H
#define TOVPDF_PAGE_RENDER_THREADS_H

#include <mupdf/fitz.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/own_glyph_cache.h"

namespace tov::page {

class RenderThreads {
 public:
  // Beyond this many threads a page's bands get too small to pay for the
  // replay of the whole display list that each of them costs.
  static constexpr int kMaxThreads = 8;
  static constexpr const char* kThreadsVariable = "TOVPDF_RENDER_THREADS";

  // One part of a job: draws part number `part` with the engine context of
  // the thread it runs on. Never throws, and keeps every engine error inside.
  using PartFunction = void (*)(void* job, int part, fz_context* ctx) noexcept;
  // Work that the calling thread does while the pool starts on the parts.
  using AsideFunction = void (*)(void* job) noexcept;

  // The threads a render may use, the caller included (see above); 1 when
  // rendering is not to be banded. Read from the environment once.
  static int ConfiguredCount() noexcept;

  // The process's pool, made on first use with ConfiguredCount() - 1
  // threads whose contexts are clones of base (the module's engine context,
  // on the host's thread); null when that count is 0, or when no thread or
  // context could be made (rendering then stays on the calling thread).
  static RenderThreads* Shared(fz_context* base) noexcept;

  // Purpose: empties the glyph caches of the pool's threads, when a
  //          document goes: a cached glyph keeps its font (and a Type3 font
  //          the display lists of its glyphs) alive, for as long as the
  //          thread's cache keeps the glyph.
  // Waits for a running job to end first; does nothing when no pool was made.
  static void DropCachedGlyphs() noexcept;

  // Threads drawing the bands of a render at this moment, its caller
  // included; 0 while none runs. Background work (the page-image export)
  // reads it to leave those processors to the render. Any thread.
  static int Busy() noexcept;

  // Threads of the pool, the caller not counted.
  int Size() const noexcept { return static_cast<int>(contexts_.size()); }

  // Runs part(job, i, ctx) for every i from 0 to parts - 1 on the pool's
  // threads and on the calling thread (with callerCtx), after aside(job) on
  // the calling thread when aside is not null, and returns once every part
  // has finished. One job at a time: a second caller waits for the first.
  void Run(PartFunction part, AsideFunction aside, void* job, int parts, fz_context* callerCtx) noexcept;

 private:
  RenderThreads() = default;
  // Clones base once per thread and starts the threads; stops at the first
  // clone or thread that cannot be made, keeping those that were.
  void Start(fz_context* base, int threads) noexcept;
  void Work(fz_context* ctx) noexcept;
  // Takes the next part of the job and runs it, outside the lock; false when
  // none is left. Called with the lock held, returns with it held.
  bool RunNextPart(std::unique_lock<std::mutex>& lock, fz_context* ctx) noexcept;

  struct Job {
    PartFunction part = nullptr;
    void* data = nullptr;
    int parts = 0;
    int next = 0;      // the next part to hand out
    int finished = 0;  // parts that have run
  };

  std::mutex runMutex_;  // one job at a time
  std::mutex mutex_;     // guards job_ and the Job it points at
  std::condition_variable workAvailable_;
  std::condition_variable jobFinished_;
  Job* job_ = nullptr;
  std::vector<fz_context*> contexts_;
  std::vector<std::thread> threads_;
  // The threads' own glyph caches (kept, like the contexts, for the life of
  // the process).
  std::vector<std::unique_ptr<tov::engine::OwnGlyphCache>> caches_;
};

}  // namespace tov::page

#endif
