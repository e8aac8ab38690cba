// SPDX-License-Identifier: AGPL-3.0-or-later
// Listing the pictures of a folder.
#ifndef TOVPDF_CREATE_SCAN_FOLDER_H
#define TOVPDF_CREATE_SCAN_FOLDER_H

#include <memory>
#include <string>
#include <vector>

#include "create/image_entry.h"

namespace tov::create {

using ImageEntries = std::vector<std::unique_ptr<ImageEntry>>;

// True when the full path (not only the file's name) contains ".png", ".jpg"
// or ".jpeg" anywhere, compared byte by byte with case: "a.PNG" does not
// match, "notes.png.txt" does, and so does every file of a folder whose own
// path contains ".jpg".
bool IsPictureCandidate(const std::string& fullPath);

// The direct entries of the folder (UTF-8) that are regular files (after
// symbolic links) and whose full path is a picture candidate, oldest last
// write first; entries written in the same millisecond come in the order of
// their paths. Nothing is opened: a subfolder, named pipe, device or socket,
// a link that points nowhere or round in a circle, and an entry whose state
// cannot be read (it went away after the listing) are left out, each with
// a warning through the message callback. A folder that cannot be listed
// gives no entries. Throws std::bad_alloc when memory runs out.
ImageEntries ScanFolder(const std::string& utf8Folder);

}  // namespace tov::create

#endif
