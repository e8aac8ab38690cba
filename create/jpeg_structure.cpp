// SPDX-License-Identifier: AGPL-3.0-or-later
#include "create/jpeg_structure.h"

#include <cstring>

namespace tov::create {

namespace {

constexpr uint8_t kMarkerPrefix = 0xFF;
constexpr uint8_t kSoi = 0xD8;
constexpr uint8_t kEoi = 0xD9;
constexpr uint8_t kSos = 0xDA;
constexpr uint8_t kApp14 = 0xEE;
constexpr uint8_t kTem = 0x01;

bool IsRestart(uint8_t marker) { return marker >= 0xD0 && marker <= 0xD7; }

// SOF0 to SOF15 except DHT (C4), JPG (C8) and DAC (CC).
bool IsFrameHeader(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

uint16_t Big16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// The end of the entropy-coded data that starts at `at`: the offset of the
// 0xFF that begins the next marker (neither a stuffed 0xFF00 nor a restart
// marker), or size when the data runs to the end of the file.
std::size_t EndOfScan(const uint8_t* bytes, std::size_t size, std::size_t at) {
  while (at < size) {
    const void* found = std::memchr(bytes + at, kMarkerPrefix, size - at);
    if (found == nullptr) return size;
    const std::size_t ff = static_cast<std::size_t>(static_cast<const uint8_t*>(found) - bytes);
    std::size_t next = ff + 1;
    while (next < size && bytes[next] == kMarkerPrefix) ++next;  // fill bytes
    if (next >= size) return size;
    if (bytes[next] != 0x00 && !IsRestart(bytes[next])) return next - 1;
    at = next + 1;
  }
  return size;
}

}  // namespace

bool ReadJpegStructure(const uint8_t* bytes, std::size_t size, JpegStructure* out) noexcept {
  JpegStructure s;
  const auto done = [&](bool sound) {
    if (out != nullptr) *out = s;
    return sound;
  };
  if (bytes == nullptr || size < 4 || bytes[0] != kMarkerPrefix || bytes[1] != kSoi) return done(false);
  bool frame = false;
  std::size_t at = 2;
  for (;;) {
    // A marker: 0xFF, any fill bytes 0xFF, the marker code.
    if (at >= size || bytes[at] != kMarkerPrefix) return done(false);
    while (at < size && bytes[at] == kMarkerPrefix) ++at;
    if (at >= size) return done(false);
    const uint8_t marker = bytes[at++];
    if (marker == kEoi) return done(frame && s.scans > 0);
    if (marker == 0x00 || marker == kSoi) return done(false);
    if (marker == kTem || IsRestart(marker)) continue;  // markers without a segment

    // A segment: two bytes of length (counting themselves), then its data.
    if (size - at < 2) return done(false);
    const std::size_t length = Big16(bytes + at);
    if (length < 2 || length > size - at) return done(false);
    const uint8_t* data = bytes + at + 2;
    const std::size_t dataLength = length - 2;
    at += length;

    if (IsFrameHeader(marker)) {
      // Precision, height, width, component count, 3 bytes per component.
      if (frame || dataLength < 6) return done(false);
      s.height = Big16(data + 1);
      s.width = Big16(data + 3);
      s.components = data[5];
      if (s.width == 0 || s.components == 0 || dataLength < 6 + 3 * static_cast<std::size_t>(s.components))
        return done(false);
      frame = true;
    } else if (marker == kApp14) {
      if (dataLength >= 5 && std::memcmp(data, "Adobe", 5) == 0) s.adobe = true;
    } else if (marker == kSos) {
      if (!frame || dataLength < 1) return done(false);
      ++s.scans;
      at = EndOfScan(bytes, size, at);
      if (at >= size) return done(false);  // cut short in the scan
    }
  }
}

}  // namespace tov::create
