// SPDX-License-Identifier: AGPL-3.0-or-later
#include "document/page_image_record.h"

#include <cstring>

namespace tov::document {

// Guards the page-to-flags map and the naming prefix with one lock, so that a lookup never pairs
// one run's flags with another's prefix. Restart resets both, Note fills the map page by page, and
// Replace swaps in a whole new map.
void PageImageRecord::Restart(const tovchar_t* prefix, std::size_t length) {
  cmmAutoLock guard(lock_);
  entries_.clear();
  std::memcpy(prefix_, prefix, length * sizeof(tovchar_t));
  prefix_[length] = 0;
}

void PageImageRecord::Note(int32_t index, bool annotated) {
  cmmAutoLock guard(lock_);
  entries_[index] = annotated ? kExists | kAnnotated : kExists;
}

bool PageImageRecord::Lookup(int32_t index, uint8_t* flags, tovchar_t prefix[kPrefixUnits]) {
  cmmAutoLock guard(lock_);
  const auto it = entries_.find(index);
  if (it == entries_.end()) return false;
  *flags = it->second;
  // Sized by the member: the parameter is really a pointer, whose sizeof would cut the copy short.
  std::memcpy(prefix, prefix_, sizeof prefix_);
  return true;
}

void PageImageRecord::CopyPrefix(tovchar_t prefix[kPrefixUnits]) {
  cmmAutoLock guard(lock_);
  std::memcpy(prefix, prefix_, sizeof prefix_);
}

int32_t PageImageRecord::AnnotatedCount() {
  cmmAutoLock guard(lock_);
  int32_t count = 0;
  for (const auto& entry : entries_)
    if ((entry.second & kAnnotated) != 0) ++count;
  return count;
}

void PageImageRecord::Clear() {
  cmmAutoLock guard(lock_);
  entries_.clear();
}

void PageImageRecord::Replace(const std::vector<uint8_t>& flags) {
  std::map<int32_t, uint8_t> entries;
  for (size_t i = 0; i < flags.size(); ++i)
    if (flags[i] != 0) entries[static_cast<int32_t>(i)] = flags[i];
  // Locked only for the swap: a failed allocation above leaves the record unchanged, and the old
  // entries are freed after the guard goes.
  cmmAutoLock guard(lock_);
  entries_.swap(entries);
}

}  // namespace tov::document
