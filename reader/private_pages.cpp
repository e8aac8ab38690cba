// SPDX-License-Identifier: AGPL-3.0-or-later
#include "reader/private_pages.h"

#include <mupdf/pdf.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "engine/engine_call.h"
#include "engine/engine_page_load.h"
#include "platform/processors.h"
#include "text/page_text_reading.h"

namespace tov::reader {

namespace {

// At most this many helpers; pages taken ahead of the delivered ones, per
// helper (the results wait in memory).
constexpr int kMaxHelpers = 4;
constexpr int32_t kAheadPerHelper = 8;
// Below this many pages a search is over before helpers would pay.
constexpr int32_t kMinPages = 8;
// A helper's document lets go of the objects it parsed for the pages it
// searched every this many pages: a search of a long book then holds what
// a few pages need, not every page's dictionaries and resources.
constexpr int32_t kPagesBetweenClears = 128;

}  // namespace

std::unique_ptr<PrivatePages> PrivatePages::Prepare(fz_context* hostCtx, fz_document* hostDoc, int32_t pageCount,
                                                    const std::string& needle) {
  if (pageCount < kMinPages) return nullptr;
  tov::platform::FileHandle file;
  if (!tov::engine::PrivateDocument::FileOf(hostCtx, hostDoc, &file)) return nullptr;
  const int helpers = std::min(kMaxHelpers, std::max(1, tov::platform::UsableProcessorCount() - 1));
  std::unique_ptr<PrivatePages> pages(new PrivatePages(file, pageCount, needle));
  pages->helpers_.reserve(static_cast<size_t>(helpers));
  for (int i = 0; i < helpers; ++i) pages->helpers_.push_back(std::make_unique<Helper>());
  // The first helper's document is opened here: if the file does not read as
  // the host's document did, there is no private search.
  if (!pages->Open(pages->helpers_[0].get())) return nullptr;
  return pages;
}

PrivatePages::~PrivatePages() { Stop(); }

bool PrivatePages::Open(Helper* helper) noexcept {
  // One thread uses each helper's context: no lock callbacks.
  if (!helper->document.Open(file_, pageCount_, tov::engine::PrivateDocument::Threads::kOne, FZ_STORE_DEFAULT))
    return false;
  // What the opening read (trailer, catalogue, page tree) stays cached;
  // the objects of the pages searched since go again now and then (Run).
  fz_context* ctx = helper->document.Context();
  pdf_document* pdf = pdf_specifics(ctx, helper->document.Document());
  if (pdf != nullptr) EngineTry(ctx, [&] { pdf_mark_xref(ctx, pdf); });
  return true;
}

bool PrivatePages::Start() {
  std::lock_guard<std::mutex> guard(mutex_);
  // Stopped before the search's worker got here (the document's release
  // came first): no helper may start reading the host's file now.
  if (stop_) return false;
  for (const std::unique_ptr<Helper>& h : helpers_) {
    try {
      std::thread(&PrivatePages::Run, this, h.get()).detach();
      ++running_;
    } catch (const std::system_error&) {
      break;
    }
  }
  return running_ > 0;
}

void PrivatePages::Run(Helper* helper) noexcept {
  // A helper whose document cannot be opened leaves the pages to the others.
  const bool usable = helper->document.Context() != nullptr || Open(helper);
  const int32_t ahead = kAheadPerHelper * static_cast<int32_t>(helpers_.size());
  for (;;) {
    int32_t index;
    {
      std::unique_lock<std::mutex> guard(mutex_);
      changed_.wait(guard, [&] { return stop_ || next_ >= pageCount_ || next_ < taken_ + ahead; });
      if (!usable || stop_ || next_ >= pageCount_) break;
      index = next_++;
    }
    PageHits hits;
    fz_context* ctx = helper->document.Context();
    fz_page* page = nullptr;
    fz_document* doc = helper->document.Document();
    if (EngineTry(ctx, [&] { page = tov::engine::LoadEnginePage(ctx, doc, index); }) == 0 && page != nullptr) {
      fz_stext_page* text = tov::text::SearchableText(ctx, page);
      fz_drop_page(ctx, page);
      if (text != nullptr) {
        try {
          hits.ok = tov::text::FindHits(ctx, text, needle_.c_str(), &hits.quads, &hits.firsts);
        } catch (...) {
          hits.ok = false;
        }
        fz_drop_stext_page(ctx, text);
      }
    }
    if (++helper->pagesSinceClear >= kPagesBetweenClears) {
      helper->pagesSinceClear = 0;
      pdf_document* pdf = pdf_specifics(ctx, doc);
      if (pdf != nullptr) EngineTry(ctx, [&] { pdf_clear_xref_to_mark(ctx, pdf); });
    }
    hits.ready = true;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      results_[static_cast<size_t>(index)] = std::move(hits);
    }
    changed_.notify_all();
  }
  std::lock_guard<std::mutex> guard(mutex_);
  --running_;
  changed_.notify_all();
}

bool PrivatePages::Take(int32_t index, PageHits* out) {
  std::unique_lock<std::mutex> guard(mutex_);
  const size_t i = static_cast<size_t>(index);
  // Ready, or stopped, or no helper left to make it (all failed to open).
  changed_.wait(guard, [&] { return stop_ || results_[i].ready || running_ == 0; });
  if (!results_[i].ready) return false;
  *out = std::move(results_[i]);
  results_[i] = PageHits();
  taken_ = index + 1;
  changed_.notify_all();
  return true;
}

void PrivatePages::Stop() noexcept {
  std::unique_lock<std::mutex> guard(mutex_);
  stop_ = true;
  changed_.notify_all();
  changed_.wait(guard, [&] { return running_ == 0; });
}

}  // namespace tov::reader
