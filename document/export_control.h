// SPDX-License-Identifier: AGPL-3.0-or-later
// ExportControl: the run of a document's background page-image export, and
// its end against the document's teardown.
//
// The document's export object and every worker it starts share this block
// (through a shared_ptr: a worker may still be returning from a host callback
// when the document is gone). It holds:
//  * the run flag: at most one run at a time. The host's thread claims the run
//    before it changes anything (Claim); a start while a run is active finds
//    it taken and changes nothing.
//  * the stop request that the teardown makes, read by the worker before
//    every page;
//  * the workers that are still alive, and which threads are inside a host
//    callback.
//
// Teardown (Close) follows one rule: every run ends with its -1 callback,
// exactly once, before Close returns, and nothing reaches the host after
// that. Close on the host's thread asks the run to stop and waits until every
// worker has made its last callback (the worker finishes its page, reports
// it, then reports -1). Close on a worker's thread from inside one of that
// worker's page callbacks (the host releasing the document there) cannot wait
// for it: it delivers the run's -1 itself, on that thread, before it returns;
// the worker, back from the callback, learns that the document is gone
// (Report returns false) and touches nothing of it any more.
#ifndef TOVPDF_DOCUMENT_EXPORT_CONTROL_H
#define TOVPDF_DOCUMENT_EXPORT_CONTROL_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "tovpdf/tovpdf.h"

namespace tov::document {

// One claimed run: whom it reports to. Owned by its worker.
struct ExportRun {
  PageImageCallback callback = nullptr;
  void* userData = nullptr;
  // The run's -1 has been (or is being) delivered; set under the control's
  // mutex. A run ended by the teardown on the worker's own thread has its
  // document gone from then on.
  bool ended = false;
  bool endedByTeardown = false;
  // Inside one of its own callbacks, on this thread.
  bool inCallback = false;
  std::thread::id thread;
  // The control's list of live runs.
  ExportRun* nextLive = nullptr;
};

class ExportControl {
 public:
  enum class ClaimResult { kClaimed, kBusy, kClosed };

  // The host's thread: claims the run for `run`, whose worker is alive from
  // here until its Finish. kBusy when a run is active, kClosed once the
  // teardown began; nothing changes then.
  ClaimResult Claim(ExportRun* run) noexcept;
  // Gives back a claim whose worker could not be started.
  void Unclaim(ExportRun* run) noexcept;
  // Any thread: true while a run holds the claim (from its start until its
  // worker released it at the end of the run).
  bool Active() noexcept;

  // The worker: true once the teardown asked the run to stop.
  bool StopRequested() const noexcept { return stop_.load(std::memory_order_acquire); }

  // The worker: calls the run's callback with a page index (no lock held).
  // False when the document went while the callback ran (released from
  // inside it): the worker must not touch it again and ends with Finish.
  bool Report(ExportRun* run, int32_t page) noexcept;
  // The worker, at the end of its run: releases the run flag and delivers
  // -1 unless the teardown already did. Then Finish.
  void EndRun(ExportRun* run) noexcept;
  // The worker's last touch of this block: it is no longer alive.
  void Finish(ExportRun* run) noexcept;

  // The document's teardown (see above). After it returns no worker touches
  // the document or calls the host; later claims get kClosed.
  void Close() noexcept;

 private:
  // Calls `run`'s callback with `page` outside the mutex, marking the run as
  // inside its callback meanwhile. Takes and returns with `lock` held.
  static void Call(std::unique_lock<std::mutex>& lock, ExportRun* run, int32_t page) noexcept;
  void Unlink(ExportRun* run) noexcept;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> stop_{false};
  bool closed_ = false;
  ExportRun* claimed_ = nullptr;  // the run flag: the active run, or none
  ExportRun* live_ = nullptr;     // runs whose worker has not finished
};

}  // namespace tov::document

#endif
