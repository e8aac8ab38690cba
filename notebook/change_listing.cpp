// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/change_listing.h"

#include <cstring>

namespace tov::notebook {

// Keeps three parallel vectors in step, one slot per note, and answers lookups by index from them,
// with a refusal value for an index out of range.
void ChangeListing::Add(std::vector<uint32_t> record, uint64_t id, const std::string& name) {
  // Room in all three first, so that a failure leaves them the same length.
  records_.reserve(records_.size() + 1);
  ids_.reserve(ids_.size() + 1);
  names_.reserve(names_.size() + 1);
  // Converted before the first push_back: this step can still throw, and by then no vector may
  // have grown.
  tov::platform::Utf16String wide = tov::platform::Utf8ToUtf16(name.c_str());
  records_.push_back(std::move(record));
  ids_.push_back(id);
  names_.push_back(std::move(wide));
}

int32_t ChangeListing::CopyRecord(int32_t index, uint32_t* buffer, uint32_t capacity) const noexcept {
  if (!Holds(index)) return -1;
  const std::vector<uint32_t>& record = records_[static_cast<size_t>(index)];
  if (record.empty()) return -1;
  // In bytes, four to each word: a record of 3 words reports 12, and a capacity of 11 is refused
  // with nothing copied.
  const uint64_t size = record.size() * 4;
  if (buffer == nullptr) return static_cast<int32_t>(size);
  if (capacity < size) return -1;
  std::memcpy(buffer, record.data(), size);
  return static_cast<int32_t>(size);
}

uint64_t ChangeListing::Id(int32_t index) const noexcept {
  return Holds(index) ? ids_[static_cast<size_t>(index)] : 0;
}

const tovchar_t* ChangeListing::Name(int32_t index) const noexcept {
  return Holds(index) ? names_[static_cast<size_t>(index)].c_str() : nullptr;
}

}  // namespace tov::notebook
