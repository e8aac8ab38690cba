// SPDX-License-Identifier: AGPL-3.0-or-later
// Page images that follow their pages when the page order changes.
//
// The export names each page's image after the page's index and takes an
// image that exists under that name as the page's own (page_image_worker.h).
// After pages were inserted, deleted or moved, an image would show another
// page; so the images of the pages whose index changed are renamed to their
// new index, in two steps (each first to a name of its own, then to its new
// name) so that no image overwrites another on the way. The module never
// deletes a file here: a deleted page's image, and any file in the way of a
// renamed image or of a new page's image name, is renamed aside (its name
// with ".removed" and, when that is taken, a number). The record follows
// the files: an image whose rename failed loses its entry.
#ifndef TOVPDF_DOCUMENT_PAGE_IMAGE_FOLLOW_H
#define TOVPDF_DOCUMENT_PAGE_IMAGE_FOLLOW_H

#include <cstdint>
#include <vector>

#include "document/page_image_record.h"

namespace tov::document {

// Purpose: renames the page images under the record's prefix after a change
//          of the page order, and changes the record to match.
// Params:  record: the export's record (no run active);
//          newOfOld: for each page before the change its index after it (-1
//          for a deleted page); newCount: the pages after it.
// Nothing happens when no run ever set a prefix. Throws std::bad_alloc.
void FollowPages(PageImageRecord* record, const std::vector<int32_t>& newOfOld, int32_t newCount);

}  // namespace tov::document

#endif
