// SPDX-License-Identifier: AGPL-3.0-or-later
// The 64-bit annotation id: computed from an annotation's kind, its page and
// its content whenever it is asked for, never stored.
//
//   bits 56..63  type code (8 bits)
//   bits 40..55  page index, 0-based, its low 16 bits
//   bits 24..39  item count, 16 bits (0 for ink, the rectangle count for
//                text markup)
//   bits  0..23  content checksum (annot_checksum.h)
#ifndef TOVPDF_ANNOT_ANNOT_ID_H
#define TOVPDF_ANNOT_ANNOT_ID_H

#include <cstdint>

constexpr int kAnnotIdTypeShift = 56;
constexpr int kAnnotIdPageShift = 40;
constexpr int kAnnotIdCountShift = 24;
constexpr uint32_t kAnnotIdChecksumMask = 0xFFFFFFu;

struct AnnotIdFields {
  uint8_t type;
  uint16_t page;       // the page index cut to 16 bits
  uint16_t itemCount;  // the item count cut to 16 bits
  uint32_t checksum;   // 24 bits
};

// Assembles an id; every field is cut to its width (type to 8 bits, page
// index and item count to 16, checksum to 24).
uint64_t MakeAnnotId(int32_t typeCode, int32_t pageIndex, int32_t itemCount,
                     uint32_t checksum) noexcept;

AnnotIdFields SplitAnnotId(uint64_t id) noexcept;

// True when the id's page field names pageIndex. The full index is compared
// with the 16-bit field, so a page whose index is negative or 65536 or more
// never matches (its ids carry only the low 16 bits).
bool AnnotIdIsOnPage(uint64_t id, int32_t pageIndex) noexcept;

#endif
