// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/revision_ends.h"

#include <algorithm>
#include <cstring>

namespace tov::engine {

namespace {

constexpr char kEof[] = "%%EOF";
constexpr std::size_t kEofLength = sizeof kEof - 1;
constexpr char kStartXref[] = "startxref";
constexpr std::size_t kStartXrefLength = sizeof kStartXref - 1;
// How far before "%%EOF" its "startxref" may start: the keyword, the
// offset (at most 20 digits) and the white space around them.
constexpr std::size_t kStartXrefReach = 64;

bool MatchAt(const unsigned char* data, std::size_t n, std::size_t at, const char* word,
             std::size_t length) {
  return at + length <= n && std::memcmp(data + at, word, length) == 0;
}

bool HasStartXrefBefore(const unsigned char* data, std::size_t eofAt) {
  const std::size_t from = eofAt > kStartXrefReach ? eofAt - kStartXrefReach : 0;
  for (std::size_t i = eofAt; i-- > from;)
    if (MatchAt(data, eofAt, i, kStartXref, kStartXrefLength)) return true;
  return false;
}

// The end of the revision whose mark starts at eofAt: past the mark and one
// end-of-line.
std::size_t EndAfterMark(const unsigned char* data, std::size_t n, std::size_t eofAt) {
  std::size_t end = eofAt + kEofLength;
  if (end < n && data[end] == '\r') ++end;
  if (end < n && data[end] == '\n') ++end;
  return end;
}

}  // namespace

std::vector<int64_t> RevisionEndsIn(const unsigned char* data, std::size_t n,
                                    std::size_t maxCount) {
  std::vector<int64_t> ends;
  if (data == nullptr || n < kEofLength) return ends;
  for (std::size_t i = n - kEofLength + 1; i-- > 0 && ends.size() < maxCount;) {
    if (data[i] != '%' || !MatchAt(data, n, i, kEof, kEofLength)) continue;
    if (HasStartXrefBefore(data, i)) ends.push_back(static_cast<int64_t>(EndAfterMark(data, n, i)));
  }
  return ends;
}

std::vector<int64_t> RevisionEndsOf(tov::platform::FileHandle file, int64_t size, int64_t below,
                                    std::size_t maxCount) {
  std::vector<int64_t> ends;
  if (size <= 0 || maxCount == 0) return ends;
  // Pieces overlap by enough that a mark, its "startxref" and the line end
  // after it are always whole in one of them.
  constexpr std::size_t kPiece = 256 * 1024;
  constexpr std::size_t kOverlap = kStartXrefReach + kEofLength + 2;
  std::vector<unsigned char> buffer(kPiece + kOverlap);
  int64_t pieceEnd = size;  // the piece is [pieceStart, pieceEnd)
  while (pieceEnd > 0 && ends.size() < maxCount) {
    const int64_t pieceStart = pieceEnd > static_cast<int64_t>(kPiece) ? pieceEnd - kPiece : 0;
    const int64_t readEnd = std::min<int64_t>(size, pieceEnd + static_cast<int64_t>(kOverlap));
    const std::size_t want = static_cast<std::size_t>(readEnd - pieceStart);
    const int64_t got = tov::platform::ReadAt(file, pieceStart, buffer.data(), want);
    if (got != static_cast<int64_t>(want)) return {};
    // Newest first; an end in the overlap may have been found in the piece
    // before already.
    for (int64_t end : RevisionEndsIn(buffer.data(), want, want)) {
      const int64_t absolute = pieceStart + end;
      if (absolute >= below) continue;
      if (!ends.empty() && absolute >= ends.back()) continue;
      ends.push_back(absolute);
      if (ends.size() >= maxCount) break;
    }
    pieceEnd = pieceStart;
  }
  return ends;
}

int64_t LastStartXrefIn(const unsigned char* data, std::size_t n) {
  if (data == nullptr) return -1;
  for (std::size_t i = n; i-- > 0;) {
    if (!MatchAt(data, n, i, kStartXref, kStartXrefLength)) continue;
    std::size_t k = i + kStartXrefLength;
    while (k < n && (data[k] == ' ' || data[k] == '\r' || data[k] == '\n' || data[k] == '\t')) ++k;
    int64_t value = 0;
    std::size_t digits = 0;
    while (k < n && data[k] >= '0' && data[k] <= '9' && digits < 18) {
      value = value * 10 + (data[k++] - '0');
      ++digits;
    }
    return digits > 0 ? value : -1;
  }
  return -1;
}

}  // namespace tov::engine
