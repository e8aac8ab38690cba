// SPDX-License-Identifier: AGPL-3.0-or-later
// One picture file accepted by the folder scan.
#ifndef TOVPDF_CREATE_IMAGE_ENTRY_H
#define TOVPDF_CREATE_IMAGE_ENTRY_H

#include <cstdint>
#include <string>

#include "platform/folder.h"

namespace tov::create {

struct ImageEntry {
  // The file's name (UTF-8): the part of path after its last separator. It
  // becomes the image's resource name on its page.
  std::string name;
  // The file's full path in UTF-8, as the engine's file functions take it.
  std::string path;
  // The file's last-write time in whole milliseconds.
  int64_t time = 0;
  // Set by the folder scan: the file as the scan found it, which the read
  // requires it still to be. An entry made otherwise takes the regular file
  // that is at path when it is read.
  bool scanned = false;
  tov::platform::FileFacts facts;
};

}  // namespace tov::create

#endif
