// SPDX-License-Identifier: AGPL-3.0-or-later
// The last bytes of a document's file up to the end of what the document
// read (or what its last save wrote), kept to recognise that file again.
//
// A save appends to the file only when it still ends with these bytes. A
// file of the same size that another program wrote in place of the book (a
// sync tool, an editor writing over the old bytes) ends otherwise: its
// cross-reference table, trailer and startxref differ, and an update
// appended to it would refer to objects it does not hold. One read of at
// most kWindow bytes, the size of a page of the system's file cache.
#ifndef TOVPDF_DOCUMENT_FILE_TAIL_H
#define TOVPDF_DOCUMENT_FILE_TAIL_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/file_system.h"

namespace tov::document {

class FileTail {
 public:
  static constexpr size_t kWindow = 4096;

  // Keeps the (at most kWindow) bytes of file that end at offset end.
  // False, and nothing kept (Matches is then false for every file), when
  // they cannot be read.
  bool Take(tov::platform::FileHandle file, int64_t end) noexcept;

  // True when file holds the kept bytes at the same offsets.
  bool Matches(tov::platform::FileHandle file) const noexcept;

 private:
  int64_t end_ = -1;  // -1: nothing kept
  size_t length_ = 0;
  std::array<unsigned char, kWindow> bytes_{};
};

}  // namespace tov::document

#endif
