// SPDX-License-Identifier: AGPL-3.0-or-later
#include "create/png_stored_form.h"

#include <climits>
#include <cstring>

#include <zlib.h>

#include "create/byte_order.h"

namespace tov::create {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kChunkFrame = 12;  // length, type, CRC
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;
constexpr uint32_t kIhdrLength = 13;
constexpr int kColorTypeGrey = 0;
constexpr int kColorTypeRgb = 2;
constexpr int kColorTypePalette = 3;
constexpr uint32_t kMaxPaletteEntries = 256;

bool IsType(const unsigned char* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// A critical chunk's type starts with an upper-case letter.
bool IsCritical(const unsigned char* type) { return (type[0] & 0x20) == 0; }

bool CrcMatches(const unsigned char* chunk, uint32_t length) {
  // The CRC covers the type and the data.
  uLong crc = crc32(0L, Z_NULL, 0);
  const unsigned char* p = chunk + 4;
  std::size_t left = std::size_t{length} + 4;
  while (left > 0) {  // crc32 takes a uInt length
    const uInt step = left > UINT_MAX ? UINT_MAX : static_cast<uInt>(left);
    crc = crc32(crc, p, step);
    p += step;
    left -= step;
  }
  return static_cast<uint32_t>(crc) == Be32(chunk + 8 + length);
}

// The two bytes that start a zlib stream: deflate, a window of at most 32K,
// the check bits right, no preset dictionary.
bool StartsZlibStream(unsigned char cmf, unsigned char flg) {
  return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0 && (flg & 0x20) == 0;
}

bool AcceptHeader(const unsigned char* ihdr, PngStoredForm* form) {
  const uint32_t w = Be32(ihdr);
  const uint32_t h = Be32(ihdr + 4);
  const int depth = ihdr[8];
  const int colorType = ihdr[9];
  const int compression = ihdr[10], filter = ihdr[11], interlace = ihdr[12];
  if (w == 0 || h == 0 || w > INT_MAX || h > INT_MAX) return false;
  if (compression != 0 || filter != 0 || interlace != 0) return false;
  const bool upTo8Bits = depth == 1 || depth == 2 || depth == 4 || depth == 8;
  int colors = 0;
  if ((colorType == kColorTypeGrey || colorType == kColorTypePalette) && upTo8Bits)
    colors = 1;
  else if (colorType == kColorTypeRgb && depth == 8)
    colors = 3;
  else
    return false;
  form->indexed = colorType == kColorTypePalette;
  // The bound that the engine's own PNG reader sets on the size.
  if (h > UINT_MAX / w / static_cast<uint32_t>(colors) / static_cast<uint32_t>(depth / 8 + 1)) return false;
  form->width = static_cast<int>(w);
  form->height = static_cast<int>(h);
  form->bitsPerComponent = depth;
  form->colors = colors;
  return true;
}

}  // namespace

bool ReadPngStoredForm(const unsigned char* data, std::size_t size, PngStoredForm* out) noexcept {
  if (data == nullptr || out == nullptr || size < sizeof kSignature) return false;
  if (std::memcmp(data, kSignature, sizeof kSignature) != 0) return false;

  PngStoredForm form;
  enum { kBeforeData, kInData, kAfterData } dataRun = kBeforeData;
  bool first = true;
  std::size_t pos = sizeof kSignature;
  while (true) {
    if (size - pos < kChunkFrame) return false;  // cut: no IEND
    const unsigned char* chunk = data + pos;
    const uint32_t length = Be32(chunk);
    if (length > kMaxChunkLength || length > size - pos - kChunkFrame) return false;
    const unsigned char* type = chunk + 4;
    if (!CrcMatches(chunk, length)) return false;

    if (first) {
      if (!IsType(type, "IHDR") || length != kIhdrLength || !AcceptHeader(chunk + 8, &form)) return false;
      first = false;
    } else if (IsType(type, "IDAT")) {
      if (dataRun == kAfterData) return false;  // the data must be one run
      if (dataRun == kBeforeData) form.firstDataChunk = pos;
      dataRun = kInData;
      form.dataBytes += length;
    } else if (IsType(type, "IEND")) {
      break;
    } else {
      if (dataRun == kInData) dataRun = kAfterData;
      if (IsType(type, "tRNS")) return false;  // transparency: needs a mask
      if (IsType(type, "PLTE")) {
        if (form.indexed) {
          const uint32_t entries = length / 3;
          if (form.paletteEntries != 0 || dataRun != kBeforeData || length % 3 != 0 || entries == 0 ||
              entries > kMaxPaletteEntries || entries > (1u << form.bitsPerComponent))
            return false;
          form.paletteOffset = pos + 8;
          form.paletteEntries = static_cast<int>(entries);
        } else if (form.colors != 3) {
          return false;  // no palette for grey; for RGB it is only a hint
        }
      } else if (IsCritical(type) || IsType(type, "IHDR")) {
        return false;  // a chunk that changes what the pixels mean
      }
      // Any other chunk (text, time, gamma, profile, ...) adds nothing that
      // the engine's own reader would put into the PDF.
    }
    pos += kChunkFrame + length;
  }

  if (dataRun == kBeforeData || form.dataBytes < 2) return false;
  if (form.indexed && form.paletteEntries == 0) return false;
  // The first two bytes of the stream; the first IDAT chunk may hold fewer.
  unsigned char head[2];
  std::size_t got = 0;
  for (std::size_t p = form.firstDataChunk; got < 2;) {
    const uint32_t length = Be32(data + p);
    for (uint32_t i = 0; i < length && got < 2; ++i) head[got++] = data[p + 8 + i];
    p += kChunkFrame + length;
  }
  if (!StartsZlibStream(head[0], head[1])) return false;
  *out = form;
  return true;
}

void CopyPngImageData(const unsigned char* data, const PngStoredForm& form, unsigned char* dst) noexcept {
  std::size_t copied = 0;
  for (std::size_t p = form.firstDataChunk; copied < form.dataBytes;) {
    const uint32_t length = Be32(data + p);
    if (!IsType(data + p + 4, "IDAT")) break;
    std::memcpy(dst + copied, data + p + 8, length);
    copied += length;
    p += kChunkFrame + length;
  }
}

}  // namespace tov::create
