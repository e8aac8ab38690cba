// SPDX-License-Identifier: AGPL-3.0-or-later
// Searching the pages of a document on helper threads of their own, each with
// a private engine context and a private engine document over the same file.
//
// The host's engine document can be used by one thread at a time (under its
// document lock), and every allocation through the module's shared engine
// context takes the engine's allocation lock: on one document a search is
// one page after another, slower than the engine alone. A private context
// (no lock callbacks: one thread uses it) over a private document of the same
// file shares nothing with the host's engine state, so the helpers interpret
// pages in parallel and never wait for the host or for each other.
//
// They read the file as it is saved (engine/private_document.h says when
// that is the host's document; any other is searched on the host's document
// instead). Unsaved changes are the module's own annotations (ink, text
// marks), which carry no text.
//
// The helpers never call the host: a stop waits for them (each ends after its
// current page), also from inside one of the search's callbacks.
#ifndef TOVPDF_READER_PRIVATE_PAGES_H
#define TOVPDF_READER_PRIVATE_PAGES_H

#include <mupdf/fitz.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/private_document.h"
#include "platform/file_system.h"
#include "tovpdf/tovpdf.h"

namespace tov::reader {

// One page's hits as plain data; ok false for a page that could not be searched.
struct PageHits {
  bool ready = false;
  bool ok = false;
  std::vector<TovQuad> quads;
  std::vector<int32_t> firsts;
};

class PrivatePages {
 public:
  // A helper set for the host's engine document (read under its document
  // lock by the caller), or null when its file cannot be read privately (see
  // the file's head) or no helper is worth it. Throws std::bad_alloc.
  static std::unique_ptr<PrivatePages> Prepare(fz_context* hostCtx, fz_document* hostDoc, int32_t pageCount,
                                               const std::string& needle);
  ~PrivatePages();  // Stop(), then the helpers' contexts and documents go

  // Starts the helpers. False when no thread could be started.
  bool Start();
  // Waits for page `index` (in ascending order) and takes its hits; false
  // when stopped first.
  bool Take(int32_t index, PageHits* out);
  // Asks the helpers to stop and waits until none runs. Callable from any
  // thread, more than once.
  void Stop() noexcept;

 private:
  struct Helper {
    tov::engine::PrivateDocument document;
    int32_t pagesSinceClear = 0;  // pages searched since its document last let go of their objects
  };
  PrivatePages(tov::platform::FileHandle file, int32_t pageCount, std::string needle)
      : file_(file), pageCount_(pageCount), needle_(std::move(needle)), results_(static_cast<size_t>(pageCount)) {}
  // Opens the helper's private document over the file; false when it does
  // not read as the host's document did.
  bool Open(Helper* helper) noexcept;
  void Run(Helper* helper) noexcept;

  tov::platform::FileHandle file_;  // the host document's file, borrowed
  int32_t pageCount_;
  std::string needle_;
  std::vector<std::unique_ptr<Helper>> helpers_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<PageHits> results_;
  int32_t next_ = 0;       // the next page a helper takes
  int32_t taken_ = 0;      // pages handed on by Take
  int running_ = 0;        // helper threads not ended yet
  bool stop_ = false;
};

}  // namespace tov::reader

#endif
