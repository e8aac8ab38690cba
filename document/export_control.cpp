// SPDX-License-Identifier: AGPL-3.0-or-later
#include "document/export_control.h"

namespace tov::document {

ExportControl::ClaimResult ExportControl::Claim(ExportRun* run) noexcept {
  std::lock_guard<std::mutex> guard(mutex_);
  if (closed_) return ClaimResult::kClosed;
  if (claimed_ != nullptr) return ClaimResult::kBusy;
  claimed_ = run;
  run->nextLive = live_;
  live_ = run;
  return ClaimResult::kClaimed;
}

bool ExportControl::Active() noexcept {
  std::lock_guard<std::mutex> guard(mutex_);
  return claimed_ != nullptr;
}

void ExportControl::Unlink(ExportRun* run) noexcept {
  for (ExportRun** p = &live_; *p != nullptr; p = &(*p)->nextLive) {
    if (*p == run) {
      *p = run->nextLive;
      run->nextLive = nullptr;
      return;
    }
  }
}

void ExportControl::Unclaim(ExportRun* run) noexcept {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (claimed_ == run) claimed_ = nullptr;
    Unlink(run);
  }
  changed_.notify_all();
}

void ExportControl::Call(std::unique_lock<std::mutex>& lock, ExportRun* run, int32_t page) noexcept {
  run->inCallback = true;
  run->thread = std::this_thread::get_id();
  lock.unlock();
  run->callback(page, run->userData);
  lock.lock();
  run->inCallback = false;
}

bool ExportControl::Report(ExportRun* run, int32_t page) noexcept {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!run->endedByTeardown && run->callback != nullptr) Call(lock, run, page);
  const bool documentGone = run->endedByTeardown;
  lock.unlock();
  changed_.notify_all();
  return !documentGone;
}

void ExportControl::EndRun(ExportRun* run) noexcept {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!run->ended) {
    run->ended = true;
    // The run flag goes back before the -1, so that a start from inside
    // that callback begins a new run.
    if (claimed_ == run) claimed_ = nullptr;
    if (run->callback != nullptr) Call(lock, run, -1);
  }
  lock.unlock();
  changed_.notify_all();
}

void ExportControl::Finish(ExportRun* run) noexcept {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    Unlink(run);
  }
  changed_.notify_all();
}

void ExportControl::Close() noexcept {
  std::unique_lock<std::mutex> lock(mutex_);
  closed_ = true;
  stop_.store(true, std::memory_order_release);
  const std::thread::id self = std::this_thread::get_id();
  ExportRun* run = claimed_;
  if (run != nullptr && run->inCallback && run->thread == self && !run->ended) {
    // Released from inside a page callback of the active run: its worker is
    // below us on this very thread and cannot end the run before we return.
    run->ended = true;
    run->endedByTeardown = true;
    claimed_ = nullptr;
    PageImageCallback callback = run->callback;
    void* userData = run->userData;
    lock.unlock();
    callback(-1, userData);
    lock.lock();
  }
  // Every other worker ends its run (with its -1) and finishes. A worker in
  // whose callback this teardown runs stays alive below us.
  changed_.wait(lock, [&] {
    for (ExportRun* r = live_; r != nullptr; r = r->nextLive)
      if (!(r->inCallback && r->thread == self)) return false;
    return true;
  });
}

}  // namespace tov::document
