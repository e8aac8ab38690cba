// SPDX-License-Identifier: AGPL-3.0-or-later
#include "document/thumbnail_raster.h"

#include <chrono>
#include <limits>
#include <new>
#include <system_error>

#include "document/page_image_png.h"
#include "engine/engine_allocator.h"
#include "engine/engine_call.h"
#include "engine/engine_locks.h"
#include "page/alpha_probe.h"
#include "page/band_drawing.h"
#include "platform/thread_priority.h"

namespace tov::document {

namespace {

// How long an idle helper that may not draw waits before it asks again.
constexpr std::chrono::milliseconds kIdleRecheck{2};

// The raster's room, for the give-way question of its idle helpers, which
// the engine's locks ask without an argument. In the middle of a page a
// helper waits only while there is no room at all (a render's bands take
// every processor): the worker commits pages in order, so a page held back
// for as long as a lower room lasts (a host that turns page after page)
// would hold the whole run back.
thread_local ThumbnailRaster::IdleRoom tIdleRoom = nullptr;

bool IdleHelperMustWait() noexcept { return tIdleRoom != nullptr && tIdleRoom() <= 0; }

void DropLists(fz_context* ctx, ThumbnailJob* job) noexcept {
  fz_drop_display_list(ctx, job->list);
  fz_drop_display_list(ctx, job->annots);
  job->list = nullptr;
  job->annots = nullptr;
}

}  // namespace

ThumbnailRaster::ThumbnailRaster(fz_context* base, int helpers, int idleHelpers, IdleRoom idleRoom) noexcept
    : idleRoom_(idleRoom) {
  if (helpers < 0) helpers = 0;
  if (idleHelpers < 0) idleHelpers = 0;
  try {
    caches_.reserve(helpers + idleHelpers);
    contexts_.reserve(helpers + idleHelpers);
    threads_.reserve(helpers + idleHelpers);
    for (int i = 0; i < helpers + idleHelpers; ++i) {
      fz_context* ctx = fz_clone_context(base);
      if (ctx == nullptr) break;
      std::unique_ptr<tov::engine::OwnGlyphCache> cache(new (std::nothrow) tov::engine::OwnGlyphCache());
      if (cache != nullptr) cache->Attach(ctx);  // before any use; without it the shared cache serves
      try {
        threads_.emplace_back(&ThumbnailRaster::Work, this, ctx, i >= helpers ? i - helpers : -1);
      } catch (const std::system_error&) {
        fz_drop_context(ctx);  // before its cache
        break;
      }
      contexts_.push_back(ctx);  // within the reserve
      caches_.push_back(std::move(cache));
    }
  } catch (...) {
    // Fewer helpers: the worker draws the rest itself.
  }
}

ThumbnailRaster::~ThumbnailRaster() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    stop_ = true;
  }
  queued_.notify_all();
  // A helper draws what is still queued before it ends (the worker has
  // cancelled or waited for every job by now, so normally nothing is).
  for (std::thread& t : threads_) t.join();
  for (fz_context* ctx : contexts_) fz_drop_context(ctx);
}

void ThumbnailRaster::Reserve(size_t jobs) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (ring_.size() >= jobs) return;
  std::vector<ThumbnailJob*> bigger(jobs, nullptr);
  for (size_t i = 0; i < count_; ++i) bigger[i] = ring_[(first_ + i) % ring_.size()];
  ring_.swap(bigger);
  first_ = 0;
}

void ThumbnailRaster::Submit(ThumbnailJob* job, fz_context* ctx) noexcept {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (job->list == nullptr || count_ == ring_.size()) {
      // Nothing to draw (or, against the window's rule, no room: no image).
      DropLists(ctx, job);
      job->done = true;
      return;
    }
    ring_[(first_ + count_) % ring_.size()] = job;
    ++count_;
  }
  // All of them: an idle helper that may not draw now must not take the
  // wake-up that a helper that may draw needs.
  queued_.notify_all();
}

bool ThumbnailRaster::IsDone(const ThumbnailJob* job) noexcept {
  std::lock_guard<std::mutex> guard(mutex_);
  return job->done;
}

bool ThumbnailRaster::DrawNext(std::unique_lock<std::mutex>& lock, fz_context* ctx) noexcept {
  if (count_ == 0) return false;
  ThumbnailJob* job = ring_[first_];
  first_ = (first_ + 1) % ring_.size();
  --count_;
  ++running_;
  lock.unlock();
  const bool written = Draw(ctx, job);
  lock.lock();
  job->hasImage = written;
  job->done = true;
  --running_;
  finished_.notify_all();
  return true;
}

void ThumbnailRaster::Work(fz_context* ctx, int idleRank) noexcept {
  // The export's priority, also for the pages drawn beside its worker. Not
  // the system's idle priority for the idle helpers: it would leave them
  // without a processor whenever anything else runs, holding the run's
  // engine locks that the worker needs; they give way themselves.
  tov::platform::LowerCurrentThreadPriority();
  const bool idle = idleRank >= 0;
  if (idle && idleRoom_ != nullptr) {
    tIdleRoom = idleRoom_;
    tov::engine::EngineLocks::SetGiveWay(&IdleHelperMustWait);
  }
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return stop_ || count_ > 0; });
    if (stop_ && count_ == 0) break;
    if (!idle || stop_) {
      DrawNext(lock, ctx);
      continue;
    }
    // Outside the lock: the room comes from elsewhere.
    lock.unlock();
    const int room = idleRoom_ != nullptr ? idleRoom_() : std::numeric_limits<int>::max();
    lock.lock();
    if (idleRank >= room) {
      // The processors are wanted (a page turn's render): ask again soon.
      queued_.wait_for(lock, kIdleRecheck);
      continue;
    }
    DrawNext(lock, ctx);
  }
  lock.unlock();
  if (idle && idleRoom_ != nullptr) {
    tov::engine::EngineLocks::SetGiveWay(nullptr);
    tIdleRoom = nullptr;
  }
}

void ThumbnailRaster::Wait(ThumbnailJob* job, fz_context* ctx) noexcept {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!job->done) {
    if (DrawNext(lock, ctx)) continue;
    finished_.wait(lock, [job] { return job->done; });
  }
}

void ThumbnailRaster::CancelQueued(fz_context* ctx) noexcept {
  std::lock_guard<std::mutex> guard(mutex_);
  while (count_ > 0) {
    ThumbnailJob* job = ring_[first_];
    first_ = (first_ + 1) % ring_.size();
    --count_;
    DropLists(ctx, job);
    job->hasImage = false;
    job->done = true;
  }
  finished_.notify_all();
}

bool ThumbnailRaster::Draw(fz_context* ctx, ThumbnailJob* job) noexcept {
  fz_display_list* list = job->list;
  fz_display_list* annots = job->annots;
  job->list = nullptr;
  job->annots = nullptr;
  const int w = job->width, h = job->height;
  // RGB, not the module's BGR: the PNG stores red first. The page's drawing
  // core on opaque white (every alpha 255), in one band on this thread: the
  // export's threads draw pages side by side, and the render threads are
  // the page turns'.
  // An image that lost glyphs or pictures for want of memory is not written
  // (a later run draws the page again).
  const tov::engine::ShortfallWatch memory;
  fz_pixmap* pix = nullptr;
  bool drawn = EngineTry(ctx, [&] { pix = fz_new_pixmap(ctx, fz_device_rgb(ctx), w, h, nullptr, 1); }) == 0;
  if (drawn) {
    drawn = tov::page::DrawContentsInBands(ctx, pix, list, job->scale, true, tov::page::CanLowerAlpha(ctx, list),
                                           nullptr, nullptr, 1);
    // Contents whose recording broke off may leave clips or groups open,
    // which the draw device refuses at its close: what they drew before
    // stays in the pixmap.
    if (job->contentsCut) drawn = true;
    // Over them with a device of their own, so that nothing the contents
    // left open reaches the annotations.
    if (drawn && annots != nullptr) drawn = tov::page::DrawOverlay(ctx, pix, annots, job->scale, true);
  }
  fz_drop_display_list(ctx, list);
  fz_drop_display_list(ctx, annots);
  bool written = false;
  if (drawn && !memory.RanShort()) written = WriteRgbaPng(job->path.c_str(), fz_pixmap_samples(ctx, pix), w, h, w * 4);
  fz_drop_pixmap(ctx, pix);
  return written;
}

}  // namespace tov::document
