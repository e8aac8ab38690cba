// SPDX-License-Identifier: AGPL-3.0-or-later
// Checked access to a snapshot's entries by an index the host passed.
#ifndef TOVPDF_READER_ENTRY_AT_H
#define TOVPDF_READER_ENTRY_AT_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tov::reader {

// The entry at index, or null when index is outside the entries (negative
// or past the end).
template <class Entry>
const Entry* EntryAt(const std::vector<Entry>& entries, int32_t index) noexcept {
  if (index < 0 || static_cast<size_t>(index) >= entries.size()) return nullptr;
  return &entries[static_cast<size_t>(index)];
}

}  // namespace tov::reader

#endif
