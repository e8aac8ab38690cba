// SPDX-License-Identifier: AGPL-3.0-or-later
// PageImageWorker: one run of the background page-image export, on its own
// thread.
//
// It walks the pages in ascending order; a page whose plain or annotated
// image exists already and is whole (page_image_whole.h) is reported as it
// is, any other page is rendered
// (480 pixels on its longer side, on opaque white, contents, annotations and
// widgets) and written as a PNG. Each page with an image gets its record
// entry and then its callback; the run ends with -1 (export_control.h). The
// engine document is used under the document lock only; the record under
// the record lock only; never both at once.
//
// Pages that the module has not edited are read from a document of the run's
// own over the same file, in an engine context of its own
// (engine/private_document.h), when the file allows it: the run then shares
// no engine lock, store or cache with the host's page turns and takes the
// document lock only for the pages the host edited (their annotations are
// the host document's), which it also draws on its own thread. Any other
// document is read, page by page, from the host's engine document.
#ifndef TOVPDF_DOCUMENT_PAGE_IMAGE_WORKER_H
#define TOVPDF_DOCUMENT_PAGE_IMAGE_WORKER_H

#include <mupdf/fitz.h>

#include <cstdint>
#include <memory>

#include "document/export_control.h"
#include "document/page_image_record.h"
#include "engine/engine_handle.h"
#include "engine/own_glyph_cache.h"
#include "engine/private_document.h"
#include "object/cmm_lock.h"
#include "object/edited_pages.h"

namespace tov::document {

struct ThumbnailJob;

// Threads that draw a run's pages, its worker included: one per processor
// this process may use, at most kMaxExportThreads (the environment variable
// TOVPDF_EXPORT_THREADS, read once, sets the number instead). Of them,
// ExportSteadyThreads() draw all the time, at the export's below-normal
// priority: half the processors that the render threads of page turns leave
// over, at least one (the worker). The others draw only on processors that
// nothing else wants: each takes a page only while the processors that
// neither draw a render's bands (render_threads.h) nor are left to the
// host's thread outnumber the export's threads that draw (by rank: the
// last gives way first), and stops in the middle of one while a render's
// bands take every processor.
constexpr const char* kExportThreadsVariable = "TOVPDF_EXPORT_THREADS";
constexpr int kMaxExportThreads = 8;
int ExportThreads() noexcept;
int ExportSteadyThreads() noexcept;

class PageImageWorker {
 public:
  // engine: the document's engine side (its context, which the start clones
  // for the run, engine document, lock and edited pages); pageCount: its pages.
  PageImageWorker(const tov::engine::EngineHandle& engine, int32_t pageCount, PageImageRecord* record,
                  std::shared_ptr<ExportControl> control, PageImageCallback callback,
                  void* userData) noexcept;
  PageImageWorker(const PageImageWorker&) = delete;
  PageImageWorker& operator=(const PageImageWorker&) = delete;

  // The run that the starter claims on the control for this worker.
  ExportRun* Run() noexcept { return &run_; }
  // The run's private clone of the module's context; the worker drops it.
  // It gets a glyph cache of its own (shared with the run's drawing helpers),
  // so that the run's small glyphs neither push the host's out of the shared
  // cache nor keep the host's threads waiting on its lock.
  void SetContext(fz_context* ctx) noexcept {
    glyphs_.Attach(ctx);
    ctx_ = ctx;
  }

  // The thread's body: the whole run, its end and the worker's finish.
  void Main() noexcept;

 private:
  // The pages; false when the document went meanwhile (released from inside
  // a callback).
  bool Pages();
  // Opens the run's own document of the file under the document lock; false
  // when the file does not allow one (own then stays empty).
  bool OpenOwnDocument(tov::engine::PrivateDocument* own) noexcept;
  // Interprets page `index` of the host's engine document under the
  // document lock into job, with the run's clone of the host's context.
  void InterpretShared(int32_t index, fz_cookie* cookie, ThumbnailJob* job);
  // Interprets page `index` of doc with ctx into job: its contents,
  // annotations and widgets as display lists, its thumbnail size and whether
  // it has annotations. No list on any failure (also for a page without a
  // valid size): the page then gets no image. The caller holds what doc
  // needs (the document lock for the host's).
  static void Interpret(fz_context* ctx, fz_document* doc, int32_t index, fz_cookie* cookie,
                        ThumbnailJob* job);

  tov::engine::EngineHandle engine_;
  int32_t pageCount_;
  PageImageRecord* record_;
  std::shared_ptr<ExportControl> control_;
  ExportRun run_;
  // Declared before ctx_: it outlives the context and its clones.
  tov::engine::OwnGlyphCache glyphs_;
  fz_context* ctx_ = nullptr;
};

}  // namespace tov::document

#endif
