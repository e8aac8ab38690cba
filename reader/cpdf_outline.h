// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfOutline: a snapshot of a document's outline (ITovOutline).
#ifndef TOVPDF_READER_CPDF_OUTLINE_H
#define TOVPDF_READER_CPDF_OUTLINE_H

#include <vector>

#include "object/base_object.h"
#include "platform/utf.h"
#include "reader/reader_class_names.h"
#include "tovpdf/tovpdf_reader.h"

namespace tov::reader {

// Holds a document's outline as one flat list of entries, moved into the object at construction
// and read by index. Later changes to the document do not reach it.
struct OutlineEntry {
  TovOutlineItem item;
  tov::platform::Utf16String title;
  tov::platform::Utf16String uri;  // external targets only
};

}  // namespace tov::reader

class CpdfOutline : public cmmBaseObject<CpdfOutline, ITovOutline, &glszBNCpdfOutline> {
 public:
  explicit CpdfOutline(std::vector<tov::reader::OutlineEntry> entries) noexcept
      : entries_(std::move(entries)) {}

  int32_t GetCount() override;
  int32_t GetItem(int32_t index, TovOutlineItem* out) override;
  const tovchar_t* GetTitle(int32_t index) override;
  const tovchar_t* GetUri(int32_t index) override;

 private:
  // Not changed after construction: GetTitle() and GetUri() hand out pointers into these strings,
  // which must hold for the outline's life.
  std::vector<tov::reader::OutlineEntry> entries_;
};

#endif
