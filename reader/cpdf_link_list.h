// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfLinkList: a snapshot of a page's links (ITovLinkList).
#ifndef TOVPDF_READER_CPDF_LINK_LIST_H
#define TOVPDF_READER_CPDF_LINK_LIST_H

#include <vector>

#include "object/base_object.h"
#include "platform/utf.h"
#include "reader/reader_class_names.h"
#include "tovpdf/tovpdf_reader.h"

namespace tov::reader {

// Holds the links of one page as plain entries that are moved into a list object and then read by
// index, with no further need of the engine.
struct LinkEntry {
  TovLink link;
  tov::platform::Utf16String uri;  // external links only
};

}  // namespace tov::reader

class CpdfLinkList : public cmmBaseObject<CpdfLinkList, ITovLinkList, &glszBNCpdfLinkList> {
 public:
  explicit CpdfLinkList(std::vector<tov::reader::LinkEntry> entries) noexcept
      : entries_(std::move(entries)) {}

  int32_t GetCount() override;
  int32_t GetLink(int32_t index, TovLink* out) override;
  const tovchar_t* GetUri(int32_t index) override;

 private:
  // Not changed after construction: GetUri() hands out pointers into these strings, which must
  // hold for the list's life.
  std::vector<tov::reader::LinkEntry> entries_;
};

#endif
