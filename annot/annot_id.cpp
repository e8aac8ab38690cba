// SPDX-License-Identifier: AGPL-3.0-or-later
#include "annot/annot_id.h"

// Packs an annotation's kind, page, item count and checksum into one 64-bit id and splits it again
// for comparison. Going through unsigned 32-bit keeps a negative input's sign bits out of the
// neighbouring fields.
uint64_t MakeAnnotId(int32_t typeCode, int32_t pageIndex, int32_t itemCount,
                     uint32_t checksum) noexcept {
  const uint64_t type = static_cast<uint32_t>(typeCode) & 0xFFu;
  const uint64_t page = static_cast<uint32_t>(pageIndex) & 0xFFFFu;
  const uint64_t count = static_cast<uint32_t>(itemCount) & 0xFFFFu;
  return (type << kAnnotIdTypeShift) | (page << kAnnotIdPageShift) |
         (count << kAnnotIdCountShift) | (checksum & kAnnotIdChecksumMask);
}

AnnotIdFields SplitAnnotId(uint64_t id) noexcept {
  AnnotIdFields fields;
  // The narrowing casts discard the higher fields.
  fields.type = static_cast<uint8_t>(id >> kAnnotIdTypeShift);
  fields.page = static_cast<uint16_t>(id >> kAnnotIdPageShift);
  fields.itemCount = static_cast<uint16_t>(id >> kAnnotIdCountShift);
  fields.checksum = static_cast<uint32_t>(id) & kAnnotIdChecksumMask;
  return fields;
}

bool AnnotIdIsOnPage(uint64_t id, int32_t pageIndex) noexcept {
  // Index 65537 is stored as page 1, so comparing full values gives false.
  return static_cast<int64_t>(SplitAnnotId(id).page) == static_cast<int64_t>(pageIndex);
}
