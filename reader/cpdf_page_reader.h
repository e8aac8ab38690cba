// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfPageReader: a page's reader face (ITovPageReader), made on first use
// and owned by the page's extension state: it lives as long as the page and
// shares its reference count.
#ifndef TOVPDF_READER_CPDF_PAGE_READER_H
#define TOVPDF_READER_CPDF_PAGE_READER_H

#include "object/live_objects.h"
#include "reader/reader_class_names.h"
#include "reader/tear_off.h"
#include "tovpdf/tovpdf_reader.h"

class CpdfPage;

class CpdfPageReader : public tov::reader::TearOff<ITovPageReader, &glszBNCpdfPageReader> {
 public:
  explicit CpdfPageReader(CpdfPage* page) noexcept;

  ITovPage* GetPage() override;
  ITovText* LoadText() override;
  ITovLinkList* LoadLinks() override;
  ITovSearchHits* Search(const tovchar_t* needle) override;
  ITovBitmap* RenderAll(float zoom, int32_t whiteBackground, uint32_t flags) override;

 private:
  CpdfPage* page_;
};

namespace tov::reader {

// The extension state of a page: its reader face.
class PageExtension : public tov::live::Extension {
 public:
  explicit PageExtension(CpdfPage* page) : reader(page) {}
  CpdfPageReader reader;
};

}  // namespace tov::reader

#endif
