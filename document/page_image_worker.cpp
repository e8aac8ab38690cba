// SPDX-License-Identifier: AGPL-3.0-or-later
#include "document/page_image_worker.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <thread>
#include <string>
#include <utility>

#include "document/page_image_name.h"
#include "document/page_image_png.h"
#include "document/page_image_whole.h"
#include "document/thumbnail_raster.h"
#include "engine/engine_allocator.h"
#include "engine/engine_call.h"
#include "engine/engine_page_load.h"
#include "page/render_threads.h"
#include "platform/file_system.h"
#include "platform/temp_file.h"
#include "platform/processors.h"
#include "platform/thread_priority.h"

namespace tov::document {

namespace {

constexpr int kLongSide = 480;

// What the run's own document may keep in its engine store (fonts and
// pictures that later pages use again).
constexpr size_t kOwnStoreBytes = 64u << 20;

// The pixel size of a page whose bounds are W x H points, each truncated
// toward zero: 480 on the longer side (the height of a square page), the
// other side W * 480 / H or H * 480 / W in integers, truncated. False for a
// page without a valid size: under one point, or a side that comes out 0.
bool ThumbnailSize(fz_rect bounds, int* w, int* h, float* sx, float* sy) {
  const float fw = bounds.x1 - bounds.x0;
  const float fh = bounds.y1 - bounds.y0;
  constexpr float kMax = 1.0e7f;  // beyond any page; keeps the products in range
  if (!(fw >= 1.0f && fw < kMax && fh >= 1.0f && fh < kMax)) return false;
  const int64_t W = static_cast<int64_t>(fw);
  const int64_t H = static_cast<int64_t>(fh);
  const int64_t pw = W > H ? kLongSide : W * kLongSide / H;
  const int64_t ph = W > H ? H * kLongSide / W : kLongSide;
  if (pw < 1 || ph < 1) return false;
  *w = static_cast<int>(pw);
  *h = static_cast<int>(ph);
  *sx = static_cast<float>(pw) / static_cast<float>(W);
  *sy = static_cast<float>(ph) / static_cast<float>(H);
  return true;
}

}  // namespace

PageImageWorker::PageImageWorker(const tov::engine::EngineHandle& engine, int32_t pageCount,
                                 PageImageRecord* record,
                                 std::shared_ptr<ExportControl> control, PageImageCallback callback,
                                 void* userData) noexcept
    : engine_(engine), pageCount_(pageCount), record_(record), control_(std::move(control)) {
  run_.callback = callback;
  run_.userData = userData;
}

void PageImageWorker::Main() noexcept {
  tov::platform::LowerCurrentThreadPriority();
  try {
    Pages();
  } catch (...) {
    // Out of memory in our own bookkeeping: the run ends here.
  }
  // The run's clone of the host's context shares the engine's store, not the
  // document (its glyph cache is the run's own): it goes without the
  // document lock, also when the document is gone.
  fz_drop_context(ctx_);
  ctx_ = nullptr;
  // Nothing of the document from here on. EndRun does nothing for a run
  // whose -1 the teardown delivered.
  control_->EndRun(&run_);
  control_->Finish(&run_);
}

int ExportThreads() noexcept {
  static const int count = [] {
    if (const char* text = std::getenv(kExportThreadsVariable); text != nullptr && *text != 0) {
      char* end = nullptr;
      const long value = std::strtol(text, &end, 10);
      if (*end == 0 && value >= 1) return value > 64 ? 64 : static_cast<int>(value);
    }
    const int processors = tov::platform::UsableProcessorCount();
    return processors < 1 ? 1 : (processors > kMaxExportThreads ? kMaxExportThreads : processors);
  }();
  return count;
}

int ExportSteadyThreads() noexcept {
  static const int count = [] {
    // Half of what the page turns' render threads leave over: a thread that
    // draws beside a page turn at normal scheduling slows it, measured on
    // gnuplot's manual with eight render threads: a turn's render took 1.7
    // times as long beside one export thread, 3.7 times beside seven
    // (bench/turns.sh). The rest of the export's threads give way to it.
    const int spare = (tov::platform::UsableProcessorCount() - tov::page::RenderThreads::ConfiguredCount()) / 2;
    const int steady = spare < 1 ? 1 : spare;
    return steady < ExportThreads() ? steady : ExportThreads();
  }();
  return count;
}

namespace {

// Processors that the idle helpers may draw on now: those that neither the
// export's steady threads nor the host take, the host with at least one
// thread (its page turns load pages on one, its pen strokes and searches
// run on one) or with the threads that draw a render's bands at the
// moment. Leaving the host's processor to the helpers as well while it
// makes no call was slower still (gnuplot's manual on four processors:
// 0.72 s against 0.62 s): the worker, which interprets every page, then
// shares its processor with them.
int IdleProcessors() noexcept {
  static const int processors = tov::platform::UsableProcessorCount();
  const int render = tov::page::RenderThreads::Busy();
  return processors - ExportSteadyThreads() - (render > 1 ? render : 1);
}

}  // namespace

namespace {

// Every job still in flight when Pages returns, however it returns: what is
// queued is cancelled and what runs is waited for, so that no helper draws
// for this run any more and no list is left.
struct InFlight {
  ThumbnailRaster& raster;
  fz_context* ctx;
  std::deque<std::unique_ptr<ThumbnailJob>> jobs;

  ~InFlight() {
    raster.CancelQueued(ctx);
    for (const auto& job : jobs) raster.Wait(job.get(), ctx);
  }
};

}  // namespace

bool PageImageWorker::Pages() {
  // The prefix changes only when a run is claimed: one copy serves the run.
  tovchar_t prefix[PageImageRecord::kPrefixUnits];
  record_->CopyPrefix(prefix);
  fz_cookie cookie;
  std::memset(&cookie, 0, sizeof cookie);

  // Pages are interpreted here, one at a time (under the document lock when
  // they come from the host's document), and drawn and written by the
  // raster's helpers (and this thread, while it waits) several at once;
  // they are committed in ascending order. With one thread the window is one
  // page: interpret, draw, write, commit, as the export always did.
  //
  // The run's own document, when the file allows one: its pages are
  // interpreted without the document lock, and the helpers clone its
  // context. It goes after the raster (declared before it), once no helper
  // draws any more, and before the run ends.
  tov::engine::PrivateDocument own;
  const bool hasOwn = OpenOwnDocument(&own);
  fz_context* const drawCtx = hasOwn ? own.Context() : ctx_;
  // The idle helpers only where the run has a context of its own: their
  // engine locks are then the run's alone, and a helper that waits for a
  // processor holds up no render.
  const int steady = ExportSteadyThreads();
  const int idle = hasOwn ? ExportThreads() - steady : 0;
  const int threads = steady + idle;
  const size_t window = threads == 1 ? 1 : static_cast<size_t>(threads) * 2;
  ThumbnailRaster raster(drawCtx, steady - 1, idle, &IdleProcessors);
  raster.Reserve(window);
  InFlight inFlight{raster, drawCtx, {}};

  // The oldest job, once done: its record entry, then its callback. False
  // when the document went meanwhile (released from inside the callback).
  bool lastWasCallback = false;
  auto commitOldest = [&]() -> bool {
    ThumbnailJob* job = inFlight.jobs.front().get();
    raster.Wait(job, drawCtx);
    bool open = true;
    if (job->hasImage) {
      record_->Note(job->index, job->annotated);
      open = control_->Report(&run_, job->index);
      lastWasCallback = true;
    }
    inFlight.jobs.pop_front();
    return open;
  };

  bool stopped = false;
  for (int32_t i = 0; i < pageCount_ && !stopped; ++i) {
    if (control_->StopRequested()) {
      stopped = true;
      break;
    }
    std::string plain = PageImageNameUtf8(prefix, i, false);
    std::string annotatedName = PageImageNameUtf8(prefix, i, true);
    inFlight.jobs.push_back(std::make_unique<ThumbnailJob>());
    ThumbnailJob* job = inFlight.jobs.back().get();
    job->index = i;
    // Only a whole image is done: one that a power cut or a full disk left
    // short (or anything else under the name) is drawn again and replaced.
    if (IsWholePng(plain.c_str())) {
      job->hasImage = true;
    } else if (IsWholePng(annotatedName.c_str())) {
      job->hasImage = true;
      job->annotated = true;
    } else {
      const bool fromOwn = hasOwn && !engine_.Edited()->Contains(i);
      if (fromOwn)
        Interpret(own.Context(), own.Document(), i, &cookie, job);
      else
        InterpretShared(i, &cookie, job);
      if (job->list != nullptr) {
        // A broken file under the other variant's name would stay beside
        // the new image and keep its page's name ambiguous: it goes.
        tov::platform::RemoveFile(job->annotated ? plain.c_str() : annotatedName.c_str());
      }
      job->path = job->annotated ? std::move(annotatedName) : std::move(plain);
      // Lists of the host's context are drawn with it, here: the helpers'
      // contexts are the run's own.
      if (hasOwn && !fromOwn && job->list != nullptr)
        job->hasImage = ThumbnailRaster::Draw(ctx_, job);
    }
    lastWasCallback = false;
    raster.Submit(job, drawCtx);
    while (!inFlight.jobs.empty() &&
           (inFlight.jobs.size() >= window || raster.IsDone(inFlight.jobs.front().get()))) {
      if (control_->StopRequested()) {
        stopped = true;
        break;
      }
      if (!commitOldest()) return false;
    }
  }
  if (stopped) {
    // A stop finishes the page the run is on and reports it, unless the stop
    // came during a callback (whose page was the one it was on); the pages
    // drawn ahead of it are not reported (their files stay for the next
    // run), those not begun are not drawn.
    if (!lastWasCallback && !inFlight.jobs.empty()) {
      raster.Wait(inFlight.jobs.front().get(), drawCtx);
      raster.CancelQueued(drawCtx);
      return commitOldest();
    }
    return true;
  }
  while (!inFlight.jobs.empty())
    if (!commitOldest()) return false;
  return true;
}

bool PageImageWorker::OpenOwnDocument(tov::engine::PrivateDocument* own) noexcept {
  if (engine_.Edited() == nullptr) return false;
  // Under the document lock: the host's engine document is read, and a save
  // (which appends to the file) does not run meanwhile.
  cmmAutoLock guard(engine_.Lock());
  tov::platform::FileHandle file;
  if (!tov::engine::PrivateDocument::FileOf(ctx_, engine_.EngineDocument(), &file)) return false;
  if (!own->Open(file, pageCount_, tov::engine::PrivateDocument::Threads::kClones, kOwnStoreBytes))
    return false;
  // The pages' messages reach the host as those of the host's document do.
  own->RouteMessages();
  return true;
}

void PageImageWorker::InterpretShared(int32_t index, fz_cookie* cookie, ThumbnailJob* job) {
  // The host first: while it holds the document lock or waits for it (a
  // page turn's LoadPage, above all), the worker does not take it again
  // right after letting go, which would keep a waiting host out for page
  // after page (the lock does not queue its waiters).
  while (engine_.Lock()->Count() > 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
  cmmAutoLock guard(engine_.Lock());
  Interpret(ctx_, engine_.EngineDocument(), index, cookie, job);
}

void PageImageWorker::Interpret(fz_context* ctx, fz_document* engineDoc, int32_t index, fz_cookie* cookie,
                                ThumbnailJob* job) {
  // The engine records without a font or an object it ran out of memory
  // for: a page recorded so gets no image (a later run draws it again).
  const tov::engine::ShortfallWatch memory;
  fz_page* page = nullptr;
  fz_device* dev = nullptr;
  fz_display_list* list = nullptr;
  fz_display_list* annots = nullptr;
  bool closed = false;
  bool hasAnnots = false;
  bool drawn = false;
  bool contentsCut = false;
  int w = 0, h = 0;
  float sx = 0, sy = 0;
  auto finishDevice = [&] {
    if (dev != nullptr && !closed) EngineTry(ctx, [&] { fz_close_device(ctx, dev); });
    fz_drop_device(ctx, dev);
    dev = nullptr;
    closed = false;
  };
  int code = EngineTry(ctx, [&] {
    // The engine hands back the page that is already open, so the image
    // shows the page as it is now, unsaved annotations included.
    page = tov::engine::LoadEnginePage(ctx, engineDoc, index);
    if (page == nullptr) EngineFail(ctx, "fz_load_page -> NULL");
    pdf_page* pdfPage = pdf_page_from_fz_page(ctx, page);
    if (pdfPage == nullptr) EngineFail(ctx, "pdf_page_from_fz_page -> NULL");
    hasAnnots = pdf_first_annot(ctx, pdfPage) != nullptr;
    const fz_rect bounds = fz_bound_page(ctx, page);
    if (!ThumbnailSize(bounds, &w, &h, &sx, &sy)) return;
    // Contents, and annotations and widgets, in page space: drawn at the
    // thumbnail's scale outside the lock.
    list = fz_new_display_list(ctx, bounds);
    annots = fz_new_display_list(ctx, bounds);
    drawn = true;
  });
  if (code == 0 && drawn) {
    // Contents that make the interpreter give up instead of skipping an
    // operator (a Type3 font whose glyphs draw with the font itself) keep
    // what they recorded before, as the loaded page does; the annotations
    // go into their own list, out of reach of what the contents left open.
    contentsCut = EngineTry(
        ctx,
        [&] {
          // Raises rather than returns null when it fails.
          dev = fz_new_list_device(ctx, list);
          fz_run_page_contents(ctx, page, dev, fz_identity, cookie);
          fz_close_device(ctx, dev);
          closed = true;
        },
        finishDevice) != 0;
    code = EngineTry(
        ctx,
        [&] {
          dev = fz_new_list_device(ctx, annots);
          fz_run_page_annots(ctx, page, dev, fz_identity, cookie);
          fz_run_page_widgets(ctx, page, dev, fz_identity, cookie);
          fz_close_device(ctx, dev);
          closed = true;
        },
        finishDevice);
  }
  fz_drop_page(ctx, page);
  if (code != 0 || memory.RanShort()) {
    fz_drop_display_list(ctx, list);
    fz_drop_display_list(ctx, annots);
    return;
  }
  job->annotated = hasAnnots;
  job->list = list;
  job->annots = annots;
  job->contentsCut = contentsCut;
  job->width = w;
  job->height = h;
  job->scale = fz_scale(sx, sy);
}

}  // namespace tov::document
