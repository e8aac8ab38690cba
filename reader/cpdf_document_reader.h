// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfDocumentReader: a document's reader face (ITovDocumentReader), made
// on first use and owned by the document's extension state, so it lives as
// long as the document and shares its reference count.
#ifndef TOVPDF_READER_CPDF_DOCUMENT_READER_H
#define TOVPDF_READER_CPDF_DOCUMENT_READER_H

#include <memory>
#include <mutex>
#include <vector>

#include "object/live_objects.h"
#include "reader/document_search.h"
#include "reader/page_labels.h"
#include "reader/reader_class_names.h"
#include "reader/tear_off.h"
#include "tovpdf/tovpdf_reader.h"

class CpdfDocument;

class CpdfDocumentReader
    : public tov::reader::TearOff<ITovDocumentReader, &glszBNCpdfDocumentReader> {
 public:
  explicit CpdfDocumentReader(CpdfDocument* document) noexcept;
  // Stops a running search (its end callback is made before this returns).
  ~CpdfDocumentReader() override;

  ITovDocument* GetDocument() override;
  ITovOutline* LoadOutline() override;
  int32_t HasPageLabels() override;
  int32_t GetPageLabel(int32_t index, tovchar_t* dst, int32_t dstSize) override;
  int32_t FindPageByLabel(const tovchar_t* label) override;
  int32_t StartSearch(const tovchar_t* needle, TovSearchPageCallback onPage,
                      TovSearchEndCallback onEnd, void* userData) override;
  int32_t CancelSearch() override;

  // For the page operations: true while a search runs (until its end
  // callback began); and the labels are read again on their next use.
  bool SearchRunning();
  void LabelsChanged();

 private:
  // The label ranges, read once. False when they cannot be read (then the
  // document is treated as having none).
  const std::vector<tov::reader::LabelRange>& Labels();

  CpdfDocument* document_;
  std::mutex labelsMutex_;
  bool labelsRead_ = false;
  std::vector<tov::reader::LabelRange> labels_;
  std::mutex searchMutex_;
  std::shared_ptr<tov::reader::SearchRun> search_;
};

namespace tov::reader {

// The extension state of a document: its reader face.
class DocumentExtension : public tov::live::Extension {
 public:
  explicit DocumentExtension(CpdfDocument* document) : reader(document) {}
  CpdfDocumentReader reader;
  // The page editor (pages/), made on its first use; goes before the reader.
  std::mutex pagesMutex;
  std::unique_ptr<tov::live::Extension> pages;
};

}  // namespace tov::reader

#endif
