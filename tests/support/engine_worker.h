// SPDX-License-Identifier: AGPL-3.0-or-later
// A stand-in for the background export's worker in threaded tests: a thread
// on a clone of the module's engine context that loads, draws and drops pages
// of a document under its document lock, until it is stopped (and has drawn
// at least a given number of pages).
#ifndef TOVPDF_TESTS_SUPPORT_ENGINE_WORKER_H
#define TOVPDF_TESTS_SUPPORT_ENGINE_WORKER_H

#include <mupdf/fitz.h>

#include <atomic>
#include <thread>

#include "document/cpdf_document.h"
#include "engine/engine_call.h"
#include "module/tovpdf_module.h"

namespace tovtest {

class EngineWorker {
 public:
  // Draws pages 0 .. pageCount-1 over and over.
  EngineWorker(CpdfDocument* doc, int pageCount, int minPages)
      : thread_([this, doc, pageCount, minPages] { Run(doc, pageCount, minPages); }) {}
  ~EngineWorker() { Stop(); }

  // Returns once the worker has drawn at least minPages pages.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int pages() const { return pages_.load(); }
  int failures() const { return failures_.load(); }

 private:
  void Run(CpdfDocument* doc, int pageCount, int minPages) {
    fz_context* ctx = fz_clone_context(CTovpdfModule::Instance()->Context());
    if (ctx == nullptr) {
      ++failures_;
      return;
    }
    fz_document* engineDoc = doc->EngineDocument();
    for (int i = 0; !stop_.load() || pages_.load() < minPages; ++i) {
      cmmAutoLock guard(doc->DocumentLock());
      fz_page* page = nullptr;
      fz_pixmap* pix = nullptr;
      const int index = i % pageCount;
      const int code = EngineTry(
          ctx,
          [&] {
            page = fz_load_page(ctx, engineDoc, index);
            pix = fz_new_pixmap_from_page(ctx, page, fz_scale(0.5f, 0.5f), fz_device_rgb(ctx), 0);
          },
          [&] {
            fz_drop_pixmap(ctx, pix);
            fz_drop_page(ctx, page);
          });
      if (code != 0) ++failures_;
      ++pages_;
    }
    fz_drop_context(ctx);
  }

  std::atomic<bool> stop_{false};
  std::atomic<int> pages_{0};
  std::atomic<int> failures_{0};
  std::thread thread_;  // last: starts once the counters exist
};

}  // namespace tovtest

#endif
