// SPDX-License-Identifier: AGPL-3.0-or-later
// ChangeListing: what one side of a change of a page's notes tells a host
// (ITovNoteChange's removed or added side): each note's record, core id and
// name, index for index.
#ifndef TOVPDF_NOTEBOOK_CHANGE_LISTING_H
#define TOVPDF_NOTEBOOK_CHANGE_LISTING_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/utf.h"
#include "tovpdf/tovpdf.h"

namespace tov::notebook {

class ChangeListing {
 public:
  // Purpose: appends one note.
  // Params:  record - its record (empty: it has none); id - its core id (0:
  //          none); name - its /NM, UTF-8.
  // Throws std::bad_alloc.
  void Add(std::vector<uint32_t> record, uint64_t id, const std::string& name);

  // Returns: how many notes it lists.
  int32_t Count() const noexcept { return static_cast<int32_t>(records_.size()); }

  // Purpose: note index's record, as ITovNoteChange::GetRemovedRecord gives it.
  // Returns: its size in bytes for a null buffer; -1 (nothing written) for an
  //          index out of range, a note without a record or a capacity too small.
  int32_t CopyRecord(int32_t index, uint32_t* buffer, uint32_t capacity) const noexcept;

  // Returns: note index's core id; 0 out of range.
  uint64_t Id(int32_t index) const noexcept;

  // Returns: note index's name, valid while the listing lives; null out of range.
  const tovchar_t* Name(int32_t index) const noexcept;

 private:
  bool Holds(int32_t index) const noexcept { return index >= 0 && index < Count(); }

  std::vector<std::vector<uint32_t>> records_;
  std::vector<uint64_t> ids_;
  std::vector<tov::platform::Utf16String> names_;
};

}  // namespace tov::notebook

#endif
