// SPDX-License-Identifier: AGPL-3.0-or-later
#include "document/file_tail.h"

#include <algorithm>
#include <cstring>

namespace tov::document {

bool FileTail::Take(tov::platform::FileHandle file, int64_t end) noexcept {
  // Cleared first because a failed read may leave bytes_ partly overwritten; end_ becomes valid
  // again only after a full read.
  end_ = -1;
  length_ = 0;
  if (end < 0) return false;
  // An end of 10000 keeps 4096 bytes from offset 5904; an end of 100 keeps 100 from offset 0.
  const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kWindow), end));
  if (tov::platform::ReadAt(file, end - static_cast<int64_t>(want), bytes_.data(), want) !=
      static_cast<int64_t>(want))
    return false;
  end_ = end;
  length_ = want;
  return true;
}

bool FileTail::Matches(tov::platform::FileHandle file) const noexcept {
  if (end_ < 0) return false;
  std::array<unsigned char, kWindow> now;
  // Bytes beyond end_ are not compared, so a file that has grown can still match.
  return tov::platform::ReadAt(file, end_ - static_cast<int64_t>(length_), now.data(), length_) ==
             static_cast<int64_t>(length_) &&
         std::memcmp(now.data(), bytes_.data(), length_) == 0;
}

}  // namespace tov::document
