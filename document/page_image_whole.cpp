// SPDX-License-Identifier: AGPL-3.0-or-later
#include "document/page_image_whole.h"

#include <cstdint>
#include <cstring>

#include "platform/file_system.h"

namespace tov::document {

namespace {

// The signature, then IHDR's length (13) and type: every PNG starts so.
constexpr uint8_t kHead[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
// IEND's length (0), type and CRC: every PNG ends so.
constexpr uint8_t kTail[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
// The signature, IHDR (12 + 13 bytes), one IDAT chunk (at least 12 bytes)
// and IEND: nothing shorter is a picture.
constexpr int64_t kMinimumSize = 8 + 25 + 12 + 12;

}  // namespace

bool IsWholePng(const char* utf8Path) noexcept {
  if (utf8Path == nullptr || *utf8Path == 0) return false;
  tov::platform::FileHandle file;
  if (!tov::platform::OpenExistingForReading(utf8Path, &file)) return false;
  bool whole = false;
  const int64_t size = tov::platform::FileSizeOf(file);
  if (size >= kMinimumSize) {
    uint8_t head[sizeof kHead];
    uint8_t tail[sizeof kTail];
    whole = tov::platform::ReadAt(file, 0, head, sizeof head) == static_cast<int64_t>(sizeof head) &&
            std::memcmp(head, kHead, sizeof head) == 0 &&
            tov::platform::ReadAt(file, size - static_cast<int64_t>(sizeof tail), tail, sizeof tail) ==
                static_cast<int64_t>(sizeof tail) &&
            std::memcmp(tail, kTail, sizeof tail) == 0;
  }
  tov::platform::CloseFile(&file);
  return whole;
}

}  // namespace tov::document
