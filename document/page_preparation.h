// SPDX-License-Identifier: AGPL-3.0-or-later
// PagePreparation: the pages next to the one the host shows, made ready on
// a thread of lower priority before the host turns to them.
//
// The host says which page it shows, at what zoom (or into what size) and in
// which form it draws pages, and which way the reader goes (SetView). The
// thread then loads and interprets the neighbours, the next page first and
// then the previous one, under the document lock (they are pages of the
// host's engine document), and draws the next one at the view's zoom and
// form outside it (page/prepared_page.h). LoadPage of a prepared page takes
// it over (Take), and the page's first drawing at that zoom and form takes
// the drawing.
//
// The work gives way to the host. It runs below normal priority; while a
// host call that a page turn makes is running (engine/host_calls.h) it waits
// at its next engine lock (engine/engine_locks.h: SetGiveWay); a thread
// that waits for the document lock while the preparation holds it stops the
// interpretation at once (it is done again later); a new view stops work
// for pages the view no longer wants and drops what it prepared for them.
//
// Memory: at most two prepared pages (the neighbours) with their display
// lists and the one drawing of the next page; SetBudget lowers the pages
// and bounds the bytes of the drawing, as it is held.
//
// Teardown: Stop, from the document's teardown before the engine document
// goes, stops the thread and waits for it; the thread calls nothing of the
// host but its message callback (the engine's warnings, through the routing
// its cloned context keeps), which may not call the module, so a release
// from any thread and at any moment is safe.
#ifndef TOVPDF_DOCUMENT_PAGE_PREPARATION_H
#define TOVPDF_DOCUMENT_PAGE_PREPARATION_H

#include <mupdf/fitz.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/engine_handle.h"
#include "engine/own_glyph_cache.h"
#include "object/cmm_lock.h"
#include "page/prepared_page.h"

namespace tov::document {

// What the host shows and how.
struct PageView {
  int32_t page = -1;  // the page shown; -1: none, nothing is prepared
  // The zoom of every page; 0: each page's zoom fits it into fitWidth x
  // fitHeight pixels (FitZoom).
  float zoom = 0;
  float fitWidth = 0;
  float fitHeight = 0;
  tov::page::PreparedFormat format = tov::page::PreparedFormat::kBgraWhite;
  int32_t direction = 1;  // 1 forward, -1 backward
};

// The zoom at which a page of bounds is drawn for view: view.zoom, or the
// largest that fits the page into the view's box.
float FitZoom(const PageView& view, const fz_rect& bounds) noexcept;

class PagePreparation {
 public:
  // StateOf bits.
  static constexpr uint32_t kInterpreted = 1;
  static constexpr uint32_t kDrawn = 2;
  // Prepared pages kept at most: the two neighbours.
  static constexpr int32_t kMaxPages = 2;

  PagePreparation() = default;
  ~PagePreparation();
  PagePreparation(const PagePreparation&) = delete;
  PagePreparation& operator=(const PagePreparation&) = delete;

  // Purpose: the page the host shows and how (see PageView); work for
  //          pages the new view does not want stops and their preparation
  //          is dropped. The first call starts the thread.
  // Returns: true when the view is taken; false after Stop or when the
  //          thread or its engine context cannot be made.
  bool SetView(const tov::engine::EngineHandle& engine, int32_t pageCount, const PageView& view);

  // Purpose: the budget: pages prepared at most (0 .. kMaxPages; 0 prepares
  //          nothing, 1 the next page only) and the bytes the drawing of the
  //          next page may take, as it is held (a grey drawing of a page
  //          that paints colour is BGRA, four bytes a pixel). 0: no limit
  //          beyond the one drawing. What no longer fits is dropped; a
  //          drawing that does not fit is not made.
  void SetBudget(int32_t pages, int64_t drawingBytes) noexcept;

  // Purpose: stops all work and drops everything prepared; nothing more is
  //          prepared until the next SetView. Not with the document lock held.
  void Clear() noexcept;

  // Purpose: hands over the preparation of page index (waiting for work on
  //          it that is under way). True and *out filled when there was
  //          one; the page is not prepared again for this view.
  bool Take(int32_t index, tov::page::PreparedPage* out) noexcept;

  // kInterpreted and kDrawn for page index as it stands now.
  uint32_t StateOf(int32_t index) noexcept;

  // Waits at most ms milliseconds for the thread to have nothing left to
  // do for the view; true when it has not.
  bool WaitIdle(int32_t ms) noexcept;

  // The document's teardown, before the engine document goes: stops the
  // thread, waits for it, drops everything. SetView fails from then on.
  void Stop() noexcept;

 private:
  struct Entry {
    tov::page::PreparedPage page;
  };
  struct Task {
    int32_t index = -1;
    bool draw = false;       // the next page: drawn as well
    bool interpret = false;  // not interpreted yet
    bool failed = false;     // the page cannot be prepared (not stopped: it failed)
    PageView view;
    int64_t maxBytes = 0;
    tov::page::PreparedPage page;  // taken out of its entry while worked on
  };

  void Main() noexcept;
  // Under mutex_: the next piece of work for the view, or false (task may
  // be null: only the answer).
  bool NextTask(Task* task);
  // Under mutex_: whether the view wants page index prepared.
  bool Wanted(int32_t index) const noexcept;
  // Under mutex_: asks the task under way to stop when the view no longer
  // wants its page.
  void CancelUnwanted() noexcept;
  // Without mutex_: does the task's engine work.
  void RunTask(Task* task) noexcept;
  // The thread's give-way question (engine/engine_locks.h).
  static bool MustWait() noexcept;
  // Under mutex_: the indices the view wants, the next page first.
  int Targets(const PageView& view, int32_t* out) const noexcept;
  // Drops pages with ctx under the document lock.
  void DropPages(fz_context* ctx, std::vector<tov::page::PreparedPage>* pages) noexcept;
  // Under mutex_: moves out of entries_ what the view or the budget no
  // longer wants.
  void Evict(std::vector<tov::page::PreparedPage>* out);
  // Under mutex_: moves page's drawing into out.
  static void DropDrawing(tov::page::PreparedPage* page, std::vector<tov::page::PreparedPage>* out);
  // Under mutex_: page index is not prepared again for this view.
  void NoteFailed(int32_t index) noexcept;
  // Under mutex_: the view's next page, or -1 when it has none to prepare.
  int32_t NextIndex() const noexcept;
  // Whether page's contents and its drawing for view fit within maxBytes
  // (0: no limit).
  static bool DrawingFits(const PageView& view, int64_t maxBytes, const tov::page::PreparedPage& page) noexcept;

  std::mutex mutex_;
  std::condition_variable changed_;
  // What the preparation works on: the document's engine side (its context
  // is cloned for the thread) and its page count.
  tov::engine::EngineHandle engine_;
  int32_t pageCount_ = 0;
  PageView view_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> cancel_{false};  // the task under way is not wanted any more
  std::atomic<bool> hostWaits_{false};  // Take waits for the task: no giving way
  bool stopped_ = false;
  bool busy_ = false;       // a task is under way
  Task* current_ = nullptr; // it, while busy_
  int32_t maxPages_ = kMaxPages;
  int64_t maxBytes_ = 0;  // 0: no limit
  std::vector<Entry> entries_;
  std::vector<int32_t> handedOver_;  // indices taken in this view
  std::vector<int32_t> failed_;      // indices that could not be prepared in this view
  // The thread's own: its context (a clone of the host's, with a glyph
  // cache of its own, declared first so that it outlives the context), the
  // progress record whose abort stops its engine work, and whether it holds
  // the document lock.
  tov::engine::OwnGlyphCache glyphs_;
  fz_context* ctx_ = nullptr;
  fz_cookie cookie_{};
  bool holdsDocumentLock_ = false;
  std::thread thread_;
};

}  // namespace tov::document

#endif
