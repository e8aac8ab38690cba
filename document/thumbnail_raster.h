// SPDX-License-Identifier: AGPL-3.0-or-later
// ThumbnailRaster: the export's rasterising and PNG writing of pages that
// its worker has interpreted, on a few helper threads beside the worker.
//
// The worker interprets each page into a display list (from the run's own
// document, or from the host's under the document lock) and hands it here;
// what follows needs no document: drawing the list at thumbnail size on
// opaque white, widening it to RGBA and writing the PNG. The helpers run at
// the export's below-normal priority, each with its own clone of the engine
// context the raster is made with and a glyph cache of its own behind a
// lock of its own (engine/own_glyph_cache.h: helpers that shared one spent
// most of their time waiting for its lock, one glyph at a time), and the
// worker itself takes queued pages while it waits for one. Pages may finish in any order; the worker
// commits them (record entry, then callback) in ascending page order.
#ifndef TOVPDF_DOCUMENT_THUMBNAIL_RASTER_H
#define TOVPDF_DOCUMENT_THUMBNAIL_RASTER_H

#include <mupdf/fitz.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/own_glyph_cache.h"

namespace tov::document {

// One page of a run on its way to an image.
struct ThumbnailJob {
  int32_t index = 0;
  bool annotated = false;
  // The page's image exists: found on disk, or written here.
  bool hasImage = false;
  // What the worker hands over (the lists are then owned by the job until
  // they are drawn or cancelled): the page's contents, null when nothing is
  // to be drawn, and its annotations and widgets, drawn over the contents
  // with a device of their own, so that contents whose recording broke off
  // (pushed clips or groups never ended) do not reach them.
  fz_display_list* list = nullptr;
  fz_display_list* annots = nullptr;
  // The contents' recording broke off (the interpreter gave up): the list
  // holds what came before, and a failure to draw it to the end still
  // leaves an image of that part.
  bool contentsCut = false;
  int width = 0, height = 0;
  fz_matrix scale = fz_identity;
  std::string path;  // UTF-8 name of the image file
  // Set under the raster's lock once nothing more happens to the job.
  bool done = false;
};

class ThumbnailRaster {
 public:
  // How many of the idle helpers may draw at this moment (processors that
  // nothing else wants); read before each page they take and in the middle
  // of one.
  using IdleRoom = int (*)() noexcept;

  // helpers: threads beside the worker (0: the worker does every page
  // itself, as Wait asks for it). idleHelpers more threads draw only on
  // processors that nothing else wants. They are ranked 0, 1, ...: each
  // takes a page only while its rank is below idleRoom() (any rank when
  // idleRoom is null), otherwise it waits a moment and asks again, so when
  // the room shrinks by one the last-ranked helper takes no more pages; in
  // the middle of a page a helper waits, wherever it holds none of the
  // engine's locks (engine/engine_locks.h), while idleRoom() is 0 or less.
  // Each thread clones base; a thread or context that cannot be made leaves
  // fewer helpers.
  ThumbnailRaster(fz_context* base, int helpers, int idleHelpers = 0, IdleRoom idleRoom = nullptr) noexcept;
  // Ends the helpers once they have drawn what is queued. The worker waits
  // for or cancels every job before (a job without helpers would stay).
  ~ThumbnailRaster();
  ThumbnailRaster(const ThumbnailRaster&) = delete;
  ThumbnailRaster& operator=(const ThumbnailRaster&) = delete;

  // Queues job for drawing and writing; a job without a contents list is
  // done at once (ctx drops the lists of a job that finds no room). Never throws: the queue
  // has the room that Reserve made for the worker's window.
  void Submit(ThumbnailJob* job, fz_context* ctx) noexcept;
  // Room in the queue for `jobs` jobs; may throw std::bad_alloc.
  void Reserve(size_t jobs);
  bool IsDone(const ThumbnailJob* job) noexcept;
  // Returns once job is done; meanwhile draws queued jobs on the calling
  // thread with ctx.
  void Wait(ThumbnailJob* job, fz_context* ctx) noexcept;
  // Jobs still queued are done without an image (their lists dropped).
  void CancelQueued(fz_context* ctx) noexcept;

  int Helpers() const noexcept { return static_cast<int>(threads_.size()); }

  // Draws job's lists at its size on opaque white (every alpha 255), the
  // contents, then the annotations, and writes the PNG; drops the lists.
  // True when the file was written.
  static bool Draw(fz_context* ctx, ThumbnailJob* job) noexcept;

 private:
  // idleRank: the thread's rank among the idle helpers; -1 for a helper
  // that always draws.
  void Work(fz_context* ctx, int idleRank) noexcept;
  // Takes the next queued job and draws it outside the lock; false when the
  // queue is empty. Called and returns with the lock held.
  bool DrawNext(std::unique_lock<std::mutex>& lock, fz_context* ctx) noexcept;

  std::mutex mutex_;
  std::condition_variable queued_;  // a job was queued, or stop
  std::condition_variable finished_;  // a job is done
  // Queued jobs, a ring of fixed room (Reserve): first_ is the oldest.
  std::vector<ThumbnailJob*> ring_;
  size_t first_ = 0, count_ = 0;
  bool stop_ = false;
  int running_ = 0;  // jobs being drawn
  IdleRoom idleRoom_ = nullptr;
  // The helpers' glyph caches (null where none could be made: that helper
  // shares the cache of the context the raster is made with); they outlive
  // the contexts, which the destructor drops first.
  std::vector<std::unique_ptr<tov::engine::OwnGlyphCache>> caches_;
  std::vector<fz_context*> contexts_;
  std::vector<std::thread> threads_;
};

}  // namespace tov::document

#endif
