// SPDX-License-Identifier: AGPL-3.0-or-later
// PageImageExport: the background page-image export of one document.
//
// The host starts a run that writes a 480-pixel PNG of every page to disk on
// a worker thread (page_image_worker.h), named from a prefix that the host
// chose, the page index and an "A" for pages with annotations, and reports
// each finished page and then -1 through the host's callback. The host asks
// for a page's image path, the prefix and the number of annotated images at
// any time. This object owns all of it: the prefix and the page-image record
// with their lock (page_image_record.h), and the run flag and the workers
// (export_control.h). The document holds one and stops it at teardown.
//
// One run at a time: a start while a run is active changes nothing (neither
// the running run's prefix nor its record) and its callback never hears a
// thing. Stop, from the document's teardown, ends a running run with its -1
// before it returns, also when it runs inside one of the run's callbacks.
#ifndef TOVPDF_DOCUMENT_PAGE_IMAGE_EXPORT_H
#define TOVPDF_DOCUMENT_PAGE_IMAGE_EXPORT_H

#include <cstdint>
#include <memory>
#include <vector>

#include "document/export_control.h"
#include "document/page_image_record.h"
#include "document/page_image_worker.h"
#include "tovpdf/tovpdf.h"

namespace tov::document {

class PageImageExport {
 public:
  PageImageExport();
  // Stops a run still in progress (Stop).
  ~PageImageExport();
  PageImageExport(const PageImageExport&) = delete;
  PageImageExport& operator=(const PageImageExport&) = delete;

  // Starts a run over the pageCount pages of engine's document with callback (may be null) and userData, the
  // images named from prefix (below PageImageRecord::kPrefixUnits units).
  // Returns 1 when the run started and also when a run is active already
  // (which goes on unchanged; this start does nothing); 0 for a null or too
  // long prefix, after Stop, and when the worker cannot be started.
  int32_t Start(const tov::engine::EngineHandle& engine, int32_t pageCount, PageImageCallback callback,
                void* userData, const tovchar_t* prefix);

  // The prefix copied into dst (size units): 1 when it fits, otherwise 0 and
  // an empty string (when size is above 0). 0 for a null dst.
  int32_t GetPrefix(tovchar_t* dst, int32_t size);
  // The path of page index's image into dst (256 units) and, when annotated
  // is not null, whether it is the annotated variant (0 or 1): 1 when the
  // record has the page and the path fits, 0 (nothing written) otherwise.
  // Answers from the record alone, never from the disk.
  int32_t GetPath(int32_t index, tovchar_t* dst, uint8_t* annotated);
  // Record entries of the annotated variant.
  int32_t GetAnnotatedCount();
  // True while a run is active (started and not ended).
  bool Running() noexcept { return control_->Active(); }
  // After a change of the page order (no run active): the images follow
  // their pages (page_image_follow.h). Throws std::bad_alloc.
  void FollowPages(const std::vector<int32_t>& newOfOld, int32_t newCount);

  // Asks a running run to stop and returns once it has ended with its -1
  // and no worker can touch the document or call the host any more. Later
  // starts do nothing. From inside a callback of the run it delivers the -1
  // itself.
  void Stop() noexcept;

 private:
  PageImageRecord record_;
  // Shared with the workers, which may outlive this object by their last
  // steps (a teardown from inside a callback).
  std::shared_ptr<ExportControl> control_;
};

}  // namespace tov::document

#endif
