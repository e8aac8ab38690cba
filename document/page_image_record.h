// SPDX-License-Identifier: AGPL-3.0-or-later
// PageImageRecord: which page images exist, and the prefix they are named
// from, behind the record lock.
//
// The export's worker notes each page whose image exists at the end of its
// step; the host asks for paths and the number of annotated images from any
// thread (also from inside a callback). The prefix changes only when a new
// run is claimed. The record lock is never held together with the document
// lock.
#ifndef TOVPDF_DOCUMENT_PAGE_IMAGE_RECORD_H
#define TOVPDF_DOCUMENT_PAGE_IMAGE_RECORD_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "object/cmm_lock.h"
#include "tovpdf/tovpdf.h"

namespace tov::document {

class PageImageRecord {
 public:
  // Units of the prefix, terminator included.
  static constexpr int kPrefixUnits = 260;
  // Flags of an entry: an image exists; it is the annotated variant.
  static constexpr uint8_t kExists = 1;
  static constexpr uint8_t kAnnotated = 2;

  // A new run: the prefix (length units, below kPrefixUnits) and no entries.
  void Restart(const tovchar_t* prefix, std::size_t length);
  // Page `index` has an image (its entry is replaced).
  void Note(int32_t index, bool annotated);
  // The entry's flags and the prefix at the same moment; false (nothing
  // written) for a page without an entry.
  bool Lookup(int32_t index, uint8_t* flags, tovchar_t prefix[kPrefixUnits]);
  // The prefix, terminator included (kPrefixUnits units).
  void CopyPrefix(tovchar_t prefix[kPrefixUnits]);
  // Entries of the annotated variant.
  int32_t AnnotatedCount();
  // No entries (the document's teardown).
  void Clear();
  // The entries become flags (page index -> kExists | kAnnotated; 0: no
  // entry); the prefix stays.
  void Replace(const std::vector<uint8_t>& flags);

 private:
  cmmLock lock_;
  // Page index -> kExists, plus kAnnotated for the annotated variant.
  std::map<int32_t, uint8_t> entries_;
  tovchar_t prefix_[kPrefixUnits] = {};
};

}  // namespace tov::document

#endif
