// SPDX-License-Identifier: AGPL-3.0-or-later
#include "document/page_preparation.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "engine/engine_locks.h"
#include "engine/host_calls.h"
#include "page/colour_probe.h"
#include "platform/thread_priority.h"

namespace tov::document {

namespace {

// The preparation whose thread this is (for the give-way question, which
// the engine's lock callbacks ask without an argument).
thread_local PagePreparation* gSelf = nullptr;

// How long the thread waits before it asks again whether the host still
// works (before it takes the document lock).
constexpr std::chrono::microseconds kRecheck{100};

bool SameView(const PageView& a, const PageView& b) noexcept {
  return a.page == b.page && a.zoom == b.zoom && a.fitWidth == b.fitWidth && a.fitHeight == b.fitHeight &&
         a.format == b.format && a.direction == b.direction;
}

bool Contains(const std::vector<int32_t>& list, int32_t value) noexcept {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The bytes of the next page's drawing for view.
int64_t DrawingBytesFor(const PageView& view, const tov::page::PreparedPage& page) noexcept {
  return static_cast<int64_t>(page.DrawingBytesFor(view.format, FitZoom(view, page.bounds)));
}

}  // namespace

float FitZoom(const PageView& view, const fz_rect& bounds) noexcept {
  if (view.zoom > 0) return view.zoom;
  const float w = bounds.x1 - bounds.x0;
  const float h = bounds.y1 - bounds.y0;
  if (!(w > 0) || !(h > 0)) return 1.0f;
  return std::min(view.fitWidth / w, view.fitHeight / h);
}

PagePreparation::~PagePreparation() { Stop(); }

int PagePreparation::Targets(const PageView& view, int32_t* out) const noexcept {
  int n = 0;
  if (view.page < 0 || maxPages_ <= 0) return 0;
  const int32_t step = view.direction < 0 ? -1 : 1;
  const int32_t next = view.page + step;
  const int32_t previous = view.page - step;
  if (next >= 0 && next < pageCount_) out[n++] = next;
  if (maxPages_ >= 2 && previous >= 0 && previous < pageCount_) out[n++] = previous;
  return n;
}

bool PagePreparation::Wanted(int32_t index) const noexcept {
  int32_t targets[kMaxPages];
  const int n = Targets(view_, targets);
  for (int i = 0; i < n; ++i)
    if (targets[i] == index) return !Contains(handedOver_, index);
  return false;
}

void PagePreparation::CancelUnwanted() noexcept {
  if (busy_ && current_ != nullptr && !Wanted(current_->index)) cancel_.store(true);
}

void PagePreparation::Evict(std::vector<tov::page::PreparedPage>* out) {
  const int32_t next = NextIndex();
  for (size_t i = 0; i < entries_.size();) {
    tov::page::PreparedPage& page = entries_[i].page;
    if (!Wanted(page.index)) {
      out->push_back(std::move(page));
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // A drawing only for the next page, at the view's zoom and form.
    const bool fits = page.index == next && page.format == view_.format && page.zoom == FitZoom(view_, page.bounds);
    if (page.drawing != nullptr && !fits) DropDrawing(&page, out);
    ++i;
  }
  // A drawing larger than the budget's bytes goes; the pages stay.
  if (maxBytes_ <= 0) return;
  for (Entry& entry : entries_) {
    tov::page::PreparedPage& page = entry.page;
    if (page.drawing != nullptr && static_cast<int64_t>(page.DrawingBytes()) > maxBytes_) DropDrawing(&page, out);
  }
}

void PagePreparation::DropDrawing(tov::page::PreparedPage* page, std::vector<tov::page::PreparedPage>* out) {
  tov::page::PreparedPage drawingOnly;
  drawingOnly.drawing = page->drawing;
  page->drawing = nullptr;
  page->format = tov::page::PreparedFormat::kNone;
  out->push_back(std::move(drawingOnly));
}

void PagePreparation::NoteFailed(int32_t index) noexcept {
  try {
    if (!Contains(failed_, index)) failed_.push_back(index);
  } catch (...) {
    // Not noted: the page is prepared once more, and goes once more.
  }
}

int32_t PagePreparation::NextIndex() const noexcept {
  int32_t targets[kMaxPages];
  const int n = Targets(view_, targets);
  const int32_t next = view_.page + (view_.direction < 0 ? -1 : 1);
  return n > 0 && targets[0] == next ? next : -1;
}

bool PagePreparation::DrawingFits(const PageView& view, int64_t maxBytes,
                                  const tov::page::PreparedPage& page) noexcept {
  return maxBytes <= 0 || DrawingBytesFor(view, page) <= maxBytes;
}

bool PagePreparation::NextTask(Task* task) {
  if (stop_.load()) return false;
  int32_t targets[kMaxPages];
  const int n = Targets(view_, targets);
  for (int t = 0; t < n; ++t) {
    const int32_t index = targets[t];
    if (Contains(handedOver_, index) || Contains(failed_, index)) continue;
    const bool next = t == 0 && index == view_.page + (view_.direction < 0 ? -1 : 1);
    auto entry = std::find_if(entries_.begin(), entries_.end(),
                              [&](const Entry& e) { return e.page.index == index; });
    if (entry == entries_.end()) {
      if (task != nullptr) {
        *task = Task();
        task->index = index;
        task->interpret = true;
        task->draw = next;
        task->view = view_;
        task->maxBytes = maxBytes_;
      }
      return true;
    }
    if (!next || entry->page.drawing != nullptr) continue;
    if (!DrawingFits(view_, maxBytes_, entry->page)) continue;
    // Interpreted as the previous page of an earlier view, or drawn at
    // another zoom: drawn now.
    if (task != nullptr) {
      *task = Task();
      task->index = index;
      task->draw = true;
      task->view = view_;
      task->maxBytes = maxBytes_;
      task->page = std::move(entry->page);
      entries_.erase(entry);
    }
    return true;
  }
  return false;
}

bool PagePreparation::MustWait() noexcept {
  PagePreparation* self = gSelf;
  if (self == nullptr) return false;
  if (self->stop_.load(std::memory_order_relaxed) || self->cancel_.load(std::memory_order_relaxed)) {
    self->cookie_.abort = 1;
    return false;
  }
  // Another thread waits for the document lock that this one holds: the
  // interpretation stops (it is done again later) and lets it go; dropping
  // pages goes on to its end without waiting.
  if (self->holdsDocumentLock_ && self->engine_.Lock()->Count() > 1) {
    self->cookie_.abort = 1;
    return false;
  }
  if (self->hostWaits_.load(std::memory_order_relaxed)) return false;
  return tov::engine::HostCallsActive() > 0;
}

void PagePreparation::RunTask(Task* task) noexcept {
  std::memset(&cookie_, 0, sizeof cookie_);
  cmmLock* lock = engine_.Lock();
  if (task->interpret) {
    // The host first: while it works or waits for the document lock, the
    // interpretation does not begin.
    while (!stop_.load() && !cancel_.load() && !hostWaits_.load() &&
           (tov::engine::HostCallsActive() > 0 || lock->Count() > 0))
      std::this_thread::sleep_for(kRecheck);
    if (stop_.load() || cancel_.load()) return;
    bool ok = false;
    {
      cmmAutoLock guard(lock);
      holdsDocumentLock_ = true;
      ok = InterpretForPreparation(ctx_, engine_.EngineDocument(), task->index, &cookie_, &task->page);
      holdsDocumentLock_ = false;
    }
    if (!ok) {
      task->failed = cookie_.abort == 0;
      return;
    }
  }
  if (!task->draw || cookie_.abort) return;
  const float zoom = FitZoom(task->view, task->page.bounds);
  // A grey drawing of contents that paint colour is drawn in BGRA: it
  // takes four bytes a pixel, which the budget must know before.
  if (task->view.format == tov::page::PreparedFormat::kGrey && task->page.paintsColour < 0)
    task->page.paintsColour = tov::page::PaintsColour(ctx_, task->page.contents) ? 1 : 0;
  if (!DrawingFits(task->view, task->maxBytes, task->page)) return;
  // A drawing that fails for want of memory is not tried again for this view.
  if (!tov::page::DrawForPreparation(ctx_, engine_.Bgr(), &task->page, task->view.format, zoom, &cookie_))
    task->failed = cookie_.abort == 0;
}

void PagePreparation::DropPages(fz_context* ctx, std::vector<tov::page::PreparedPage>* pages) noexcept {
  if (pages->empty()) return;
  // On the preparation's thread the give-way question must know that the
  // document lock is held, or a host waiting for it would wait for ever.
  const bool worker = gSelf == this;
  cmmAutoLock guard(engine_.Lock());
  if (worker) holdsDocumentLock_ = true;
  for (tov::page::PreparedPage& page : *pages) page.Drop(ctx);
  pages->clear();
  if (worker) holdsDocumentLock_ = false;
}

void PagePreparation::Main() noexcept {
  tov::platform::LowerCurrentThreadPriority();
  gSelf = this;
  tov::engine::EngineLocks::SetGiveWay(&PagePreparation::MustWait);
  std::vector<tov::page::PreparedPage> drops;
  try {
    drops.reserve(2 * kMaxPages + 2);  // a page and its drawing apart, each
    std::unique_lock<std::mutex> lock(mutex_);
    // Room for everything the loop adds, so that nothing it holds is lost
    // to a failed allocation: entries and failures for the view's pages.
    entries_.reserve(kMaxPages + 1);
    failed_.reserve(kMaxPages + 1);
    handedOver_.reserve(kMaxPages + 8);
    while (!stop_.load()) {
      Task task;
      if (!NextTask(&task)) {
        changed_.notify_all();
        changed_.wait(lock);
        continue;
      }
      busy_ = true;
      current_ = &task;
      cancel_.store(false);
      lock.unlock();
      RunTask(&task);
      lock.lock();
      if (task.page.page != nullptr && !stop_.load() && Wanted(task.index)) {
        entries_.push_back(Entry{std::move(task.page)});
        // Drawn for a view that changed meanwhile: what no longer fits goes.
        Evict(&drops);
        if (task.failed) NoteFailed(task.index);
      } else {
        if (task.failed && Wanted(task.index)) NoteFailed(task.index);
        drops.push_back(std::move(task.page));
      }
      if (!drops.empty()) {
        lock.unlock();
        DropPages(ctx_, &drops);
        lock.lock();
      }
      current_ = nullptr;
      busy_ = false;
      changed_.notify_all();
    }
  } catch (...) {
    // Out of memory in the bookkeeping: the thread ends; nothing more is
    // prepared.
    DropPages(ctx_, &drops);
    std::lock_guard<std::mutex> guard(mutex_);
    current_ = nullptr;
    busy_ = false;
    stopped_ = true;
  }
  changed_.notify_all();
  tov::engine::EngineLocks::SetGiveWay(nullptr);
  gSelf = nullptr;
}

bool PagePreparation::SetView(const tov::engine::EngineHandle& engine, int32_t pageCount, const PageView& view) {
  std::vector<tov::page::PreparedPage> drops;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (stopped_ || engine.Context() == nullptr || engine.EngineDocument() == nullptr || engine.Lock() == nullptr)
      return false;
    // The document's engine objects stay the same for its life (the thread
    // reads them without the mutex); the page count is read under it.
    if (!thread_.joinable()) engine_ = engine;
    pageCount_ = pageCount;
    if (!thread_.joinable()) {
      ctx_ = fz_clone_context(engine.Context());
      if (ctx_ == nullptr) return false;
      glyphs_.Attach(ctx_);
      try {
        thread_ = std::thread([this] { Main(); });
      } catch (...) {
        fz_drop_context(ctx_);
        ctx_ = nullptr;
        return false;
      }
    }
    if (!SameView(view, view_)) {
      view_ = view;
      handedOver_.clear();
      failed_.clear();
      CancelUnwanted();
      drops.reserve(2 * entries_.size() + 1);
      Evict(&drops);
    }
  }
  changed_.notify_all();
  DropPages(engine.Context(), &drops);
  return true;
}

void PagePreparation::SetBudget(int32_t pages, int64_t drawingBytes) noexcept {
  std::vector<tov::page::PreparedPage> drops;
  fz_context* ctx = nullptr;
  try {
    std::lock_guard<std::mutex> guard(mutex_);
    maxPages_ = std::clamp(pages, 0, kMaxPages);
    maxBytes_ = drawingBytes > 0 ? drawingBytes : 0;
    // Pages that did not fit the old budget may fit this one.
    failed_.clear();
    ctx = engine_.Context();
    CancelUnwanted();
    drops.reserve(2 * entries_.size() + 1);
    Evict(&drops);
  } catch (...) {
    return;
  }
  changed_.notify_all();
  if (ctx != nullptr) DropPages(ctx, &drops);
}

void PagePreparation::Clear() noexcept {
  std::vector<tov::page::PreparedPage> drops;
  fz_context* ctx = nullptr;
  try {
    std::unique_lock<std::mutex> lock(mutex_);
    view_ = PageView();
    handedOver_.clear();
    failed_.clear();
    ctx = engine_.Context();
    CancelUnwanted();
    drops.reserve(2 * entries_.size() + 1);
    Evict(&drops);
    // The task under way ends and drops what it made: no engine page of the
    // preparation is left open when this returns.
    hostWaits_.store(true);
    changed_.wait(lock, [&] { return !busy_; });
    hostWaits_.store(false);
  } catch (...) {
    hostWaits_.store(false);
  }
  if (ctx != nullptr) DropPages(ctx, &drops);
}

bool PagePreparation::Take(int32_t index, tov::page::PreparedPage* out) noexcept {
  std::unique_lock<std::mutex> lock(mutex_);
  // Work on this very page: its end is nearer than doing it all again.
  if (busy_ && current_ != nullptr && current_->index == index && !cancel_.load()) {
    hostWaits_.store(true);
    changed_.wait(lock, [&] { return !(busy_ && current_ != nullptr && current_->index == index); });
    hostWaits_.store(false);
  }
  try {
    if (!Contains(handedOver_, index)) handedOver_.push_back(index);
  } catch (...) {
  }
  CancelUnwanted();
  for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
    if (entry->page.index != index) continue;
    *out = std::move(entry->page);
    entries_.erase(entry);
    return true;
  }
  return false;
}

uint32_t PagePreparation::StateOf(int32_t index) noexcept {
  std::lock_guard<std::mutex> guard(mutex_);
  for (const Entry& entry : entries_)
    if (entry.page.index == index) return kInterpreted | (entry.page.drawing != nullptr ? kDrawn : 0);
  return 0;
}

bool PagePreparation::WaitIdle(int32_t ms) noexcept {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(ms < 0 ? 0 : ms),
                           [&] { return stopped_ || (!busy_ && !NextTask(nullptr)); });
}

void PagePreparation::Stop() noexcept {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    stopped_ = true;
    stop_.store(true);
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  std::vector<tov::page::PreparedPage> drops;
  try {
    drops.reserve(entries_.size());
  } catch (...) {
  }
  for (Entry& entry : entries_) drops.push_back(std::move(entry.page));  // within the reserve
  entries_.clear();
  if (engine_.Context() != nullptr) DropPages(engine_.Context(), &drops);
  if (ctx_ != nullptr) {
    fz_drop_context(ctx_);
    ctx_ = nullptr;
  }
}

}  // namespace tov::document
