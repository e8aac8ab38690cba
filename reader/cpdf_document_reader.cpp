// SPDX-License-Identifier: AGPL-3.0-or-later
#include "reader/cpdf_document_reader.h"

#include <new>

#include "document/cpdf_document.h"
#include "engine/boundary.h"
#include "engine/engine_handle.h"
#include "object/base_object.h"
#include "platform/utf.h"
#include "reader/cpdf_outline.h"
#include "reader/outline_reader.h"
#include "text/copy_wide_cut.h"


// Gives access to a document's outline, page labels and text search. Each operation gets an engine
// handle from the document, does its engine work under the engine lock and returns results held in
// its own objects. Labels are read on first use and kept until LabelsChanged marks them stale;
// labelsMutex_ guards that cache. At most one search runs at a time: search_ holds the latest run,
// guarded by searchMutex_, and stopping it is done outside that mutex.
CpdfDocumentReader::CpdfDocumentReader(CpdfDocument* document) noexcept
    : TearOff(static_cast<ITovDocument*>(document)), document_(document) {}

CpdfDocumentReader::~CpdfDocumentReader() {
  std::shared_ptr<tov::reader::SearchRun> run;
  {
    std::lock_guard<std::mutex> guard(searchMutex_);
    // The run is moved out under the mutex but stopped after it is released. Stopping waits for
    // the end callback, and a callback that asks this object about the search would otherwise
    // block on searchMutex_, which is not recursive.
    run = std::move(search_);
  }
  if (run) run->Stop();
}

ITovDocument* CpdfDocumentReader::GetDocument() { return document_; }

ITovOutline* CpdfDocumentReader::LoadOutline() {
  const tov::engine::EngineHandle engine = document_->Access();
  fz_context* ctx = engine.Context();
  if (ctx == nullptr) return nullptr;
  try {
    std::vector<tov::reader::OutlineEntry> entries;
    {
      // The lock covers only the reading; the entries are then in a vector of our own, so the
      // outline object is built without holding up other engine users.
      cmmAutoLock lock(engine.Lock());
      if (!tov::reader::ReadOutline(ctx, engine.EngineDocument(), &entries)) return nullptr;
    }
    return NewObject<CpdfOutline>(std::move(entries));
  } catch (...) {
    return tov::engine::AtBoundary(__func__, nullptr);
  }
}

const std::vector<tov::reader::LabelRange>& CpdfDocumentReader::Labels() {
  std::lock_guard<std::mutex> guard(labelsMutex_);
  if (labelsRead_) return labels_;
  // Set before the attempt, so a failed read is remembered as no labels and is not repeated on
  // each call; only LabelsChanged leads to another try.
  labelsRead_ = true;
  labels_.clear();
  const tov::engine::EngineHandle engine = document_->Access();
  fz_context* ctx = engine.Context();
  if (ctx == nullptr) return labels_;
  try {
    // The engine lock is taken while labelsMutex_ is held. Code that took the two in the opposite
    // order could deadlock with this.
    cmmAutoLock lock(engine.Lock());
    // A failed read may have added some ranges already; they are dropped so that no partial
    // labelling is used.
    if (!tov::reader::ReadPageLabels(ctx, engine.EngineDocument(), document_->GetPageCount(), &labels_)) labels_.clear();
  } catch (const std::bad_alloc&) {
    labels_.clear();
  }
  return labels_;
}

void CpdfDocumentReader::LabelsChanged() {
  std::lock_guard<std::mutex> guard(labelsMutex_);
  // The old ranges stay in place until the next call of Labels clears and refills them.
  labelsRead_ = false;
}

bool CpdfDocumentReader::SearchRunning() {
  std::lock_guard<std::mutex> guard(searchMutex_);
  return search_ && search_->Running();
}

int32_t CpdfDocumentReader::HasPageLabels() try {
  return Labels().empty() ? 0 : 1;
} catch (...) {
  return tov::engine::AtBoundary(__func__, 0);
}

int32_t CpdfDocumentReader::GetPageLabel(int32_t index, tovchar_t* dst, int32_t dstSize) {
  if (index < 0 || index >= document_->GetPageCount()) return -1;
  try {
    const tov::platform::Utf16String label = tov::reader::PageLabel(Labels(), index);
    const int32_t units = static_cast<int32_t>(label.size());
    CopyWideCut(dst, dstSize, label.c_str(), units);
    // This is the length of the whole label, not of what fitted into dst, so a caller can tell
    // when the text was cut.
    return units;
  } catch (...) {
    // Leaves an empty string in the buffer, so a caller that ignores the result does not read
    // stale text.
    if (dst != nullptr && dstSize > 0) dst[0] = 0;
    return tov::engine::AtBoundary(__func__, -1);
  }
}

int32_t CpdfDocumentReader::FindPageByLabel(const tovchar_t* label) {
  if (label == nullptr) return -1;
  try {
    const tov::platform::Utf16String wanted(label);
    const std::vector<tov::reader::LabelRange>& ranges = Labels();
    const int32_t count = document_->GetPageCount();
    // Labels need not be unique, and the lowest page index wins: with i, ii, 1, 2, 1 the label 1
    // gives index 2. Each page's label is built afresh, so the cost grows with the page count.
    for (int32_t i = 0; i < count; ++i)
      if (tov::reader::PageLabel(ranges, i) == wanted) return i;
  } catch (...) {
    return tov::engine::AtBoundary(__func__, -1);
  }
  return -1;
}

int32_t CpdfDocumentReader::StartSearch(const tovchar_t* needle, TovSearchPageCallback onPage,
                                        TovSearchEndCallback onEnd, void* userData) {
  if (needle == nullptr || needle[0] == 0 || onEnd == nullptr) return TOV_E_INVALIDARG;
  const tov::engine::EngineHandle engine = document_->Access();
  fz_context* ctx = engine.Context();
  if (ctx == nullptr) return TOV_FAILED;
  try {
    // Held from the test to the storing of the new run, so two callers cannot both find no search
    // running and start one each.
    std::lock_guard<std::mutex> guard(searchMutex_);
    if (search_ && search_->Running()) return TOV_E_BUSY;
    tov::reader::SearchRun::Params params{engine, document_->GetPageCount(),
                                          tov::platform::Utf16ToUtf8(needle), onPage, onEnd, userData, nullptr};
    {
      // Whether the file can be searched on helpers of its own.
      cmmAutoLock lock(engine.Lock());
      // Not while the page order differs from the file's.
      if (!document_->PageOrderUnsaved())
        params.privatePages = tov::reader::PrivatePages::Prepare(ctx, engine.EngineDocument(), document_->GetPageCount(), params.needle);
    }
    std::shared_ptr<tov::reader::SearchRun> run;
    const int32_t result = tov::reader::SearchRun::Start(ctx, std::move(params), &run);
    // Stored only on success; a start that fails leaves the previous, finished run in place.
    if (result == TOV_DONE) search_ = std::move(run);
    return result;
  } catch (...) {
    return tov::engine::AtBoundary(__func__, TOV_FAILED);
  }
}

int32_t CpdfDocumentReader::CancelSearch() try {
  std::shared_ptr<tov::reader::SearchRun> run;
  {
    std::lock_guard<std::mutex> guard(searchMutex_);
    // The copy keeps the run alive while it is stopped without the mutex, even if another thread
    // replaces search_ meanwhile.
    run = search_;
  }
  if (!run) return 0;
  return run->Stop() ? 1 : 0;
} catch (...) {
  return tov::engine::AtBoundary(__func__, 0);
}
