// SPDX-License-Identifier: AGPL-3.0-or-later
// The whole-document search: one worker thread per search that searches
// every page in ascending order and calls the host back.
//
// Teardown (the rules the host header gives):
//  * Stop() (CancelSearch, and the document's teardown) asks the worker to
//    stop and returns once its end callback has been made and it touches the
//    document no more. A worker between pages or inside the engine finishes
//    that page first (at most one page).
//  * Stop() on the worker thread from inside one of its callbacks cannot wait
//    for itself: it makes the end callback there and then, and marks the run
//    over, so that the worker, when the host's callback returns, ends without
//    touching anything of the document (which may be gone by then).
// The run's state is shared by the worker and the document's extension, so
// it outlives whichever lets go of it first. With helpers (private_pages.h)
// the pages are searched on them and the worker hands their hits on in page
// order; a stop waits for the helpers too (they never call the host).
#ifndef TOVPDF_READER_DOCUMENT_SEARCH_H
#define TOVPDF_READER_DOCUMENT_SEARCH_H

#include <mupdf/fitz.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/engine_handle.h"
#include "reader/private_pages.h"
#include "tovpdf/tovpdf_reader.h"

namespace tov::reader {

class SearchRun {
 public:
  struct Params {
    // The document's engine side (its engine document and document lock are
    // used): valid until Stop() returned, or the run ended.
    tov::engine::EngineHandle engine;
    int32_t pageCount;
    std::string needle;  // UTF-8
    TovSearchPageCallback onPage;
    TovSearchEndCallback onEnd;
    void* userData;
    // Helpers that search the pages in parallel on private documents; null:
    // every page is searched on the host's document.
    std::shared_ptr<PrivatePages> privatePages;
  };

  // Starts the worker on a clone of base. TOV_DONE, or TOV_FAILED (no
  // clone, no thread) with no callback ever made. Throws std::bad_alloc.
  static int32_t Start(fz_context* base, Params params, std::shared_ptr<SearchRun>* out);

  // See the file's head. True when the run had not ended yet.
  bool Stop() noexcept;

  // True until the end callback has begun.
  bool Running() noexcept;

  explicit SearchRun(Params params) : p_(std::move(params)) {}
  ~SearchRun();

 private:
  static void Main(std::shared_ptr<SearchRun> run) noexcept;
  void Work() noexcept;
  // One page: its hits object (one reference), or null when it could not be
  // searched.
  ITovSearchHits* SearchOnePage(int32_t index) noexcept;
  // The end callback, once. Called with mutex_ unlocked.
  void End(int32_t status) noexcept;

  Params p_;
  fz_context* ctx_ = nullptr;  // the worker's clone; the worker drops it

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;         // asked to stop
  bool ended_ = false;        // the end callback has begun (it is made once)
  bool finished_ = false;     // the worker touches nothing of the document any more
  bool inCallback_ = false;   // the worker is inside a host callback
  std::thread::id worker_;
  int32_t hits_ = 0;
};

}  // namespace tov::reader

#endif
