// SPDX-License-Identifier: AGPL-3.0-or-later
#include "reader/document_search.h"

#include <new>
#include <system_error>
#include <vector>

#include "object/base_object.h"
#include "engine/engine_page_load.h"
#include "engine/engine_call.h"
#include "reader/cpdf_search_hits.h"
#include "text/page_text_reading.h"

namespace tov::reader {

int32_t SearchRun::Start(fz_context* base, Params params, std::shared_ptr<SearchRun>* out) {
  if (base == nullptr) return TOV_FAILED;
  auto run = std::make_shared<SearchRun>(std::move(params));
  run->ctx_ = fz_clone_context(base);
  if (run->ctx_ == nullptr) return TOV_FAILED;
  try {
    std::unique_lock<std::mutex> guard(run->mutex_);
    std::thread worker(&SearchRun::Main, run);
    run->worker_ = worker.get_id();
    worker.detach();
  } catch (const std::system_error&) {
    return TOV_FAILED;  // the run's destructor drops the clone
  }
  *out = run;
  return TOV_DONE;
}

SearchRun::~SearchRun() {
  if (ctx_ != nullptr) fz_drop_context(ctx_);
}

bool SearchRun::Running() noexcept {
  std::lock_guard<std::mutex> guard(mutex_);
  return !ended_;
}

bool SearchRun::Stop() noexcept {
  // The helpers first: they end after their current page, and a worker
  // waiting for a page's hits wakes.
  if (p_.privatePages) p_.privatePages->Stop();
  std::unique_lock<std::mutex> guard(mutex_);
  if (ended_) {
    // Over, or its end callback is being made: wait for the worker to let go
    // of the document unless this is that callback itself.
    if (std::this_thread::get_id() != worker_) changed_.wait(guard, [&] { return finished_; });
    return false;
  }
  stop_ = true;
  if (std::this_thread::get_id() == worker_ && inCallback_) {
    // From inside one of the run's own page callbacks.
    ended_ = true;
    finished_ = true;  // after the callback the worker only ends
    guard.unlock();
    p_.onEnd(TOV_SEARCH_STOPPED, hits_, p_.userData);
    return true;
  }
  changed_.wait(guard, [&] { return finished_; });
  return true;
}

void SearchRun::Main(std::shared_ptr<SearchRun> run) noexcept {
  {
    // Start() notes the worker's id before the worker may look at it.
    std::lock_guard<std::mutex> guard(run->mutex_);
  }
  // Without helpers (none could start, or the run was stopped first) Take
  // finds none running and the worker searches every page itself. The
  // pointer stays: Stop() reads it on the host's thread.
  if (run->p_.privatePages) run->p_.privatePages->Start();
  run->Work();
  if (run->p_.privatePages) run->p_.privatePages->Stop();
}

void SearchRun::End(int32_t status) noexcept {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (ended_) {
      finished_ = true;
      changed_.notify_all();
      return;
    }
    ended_ = true;
    inCallback_ = true;
  }
  p_.onEnd(status, hits_, p_.userData);
  std::lock_guard<std::mutex> guard(mutex_);
  inCallback_ = false;
  finished_ = true;
  changed_.notify_all();
}

ITovSearchHits* SearchRun::SearchOnePage(int32_t index) noexcept {
  fz_context* ctx = ctx_;
  fz_stext_page* text = nullptr;
  {
    // Only the page's interpretation needs the engine document.
    cmmAutoLock guard(p_.engine.Lock());
    fz_page* page = nullptr;
    fz_document* doc = p_.engine.EngineDocument();
    if (EngineTry(ctx, [&] { page = tov::engine::LoadEnginePage(ctx, doc, index); }) == 0 && page != nullptr)
      text = tov::text::SearchableText(ctx, page);
    fz_drop_page(ctx, page);
  }
  if (text == nullptr) return nullptr;
  ITovSearchHits* hits = nullptr;
  try {
    std::vector<TovQuad> quads;
    std::vector<int32_t> firsts;
    if (tov::text::FindHits(ctx, text, p_.needle.c_str(), &quads, &firsts))
      hits = NewObject<CpdfSearchHits>(index, std::move(quads), std::move(firsts));
  } catch (const std::bad_alloc&) {
    hits = nullptr;
  }
  // Its fonts are shared with the document's store: dropped under the lock.
  {
    cmmAutoLock guard(p_.engine.Lock());
    fz_drop_stext_page(ctx, text);
  }
  return hits;
}

void SearchRun::Work() noexcept {
  int32_t status = TOV_SEARCH_COMPLETE;
  for (int32_t i = 0; i < p_.pageCount; ++i) {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (stop_) {
        status = TOV_SEARCH_STOPPED;
        break;
      }
    }
    ITovSearchHits* hits = nullptr;
    PageHits found;
    if (p_.privatePages && p_.privatePages->Take(i, &found)) {
      if (found.ok) {
        try {
          hits = NewObject<CpdfSearchHits>(i, std::move(found.quads), std::move(found.firsts));
        } catch (const std::bad_alloc&) {
          hits = nullptr;
        }
      }
    } else {
      // No helper made it (stopped, or none could read the file): here.
      hits = SearchOnePage(i);
    }
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (stop_) {
        if (hits != nullptr) hits->Release();
        status = TOV_SEARCH_STOPPED;
        break;
      }
      if (hits != nullptr) hits_ += hits->GetHitCount();
      inCallback_ = true;
    }
    if (p_.onPage != nullptr) p_.onPage(i, hits, p_.userData);
    if (hits != nullptr) hits->Release();
    {
      std::lock_guard<std::mutex> guard(mutex_);
      inCallback_ = false;
      if (ended_) {
        // Stopped from inside that callback, which made the end callback:
        // the document may be gone.
        finished_ = true;
        changed_.notify_all();
        return;
      }
    }
  }
  End(status);
}

}  // namespace tov::reader
