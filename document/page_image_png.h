// SPDX-License-Identifier: AGPL-3.0-or-later
// Writing a page image as an ordinary 8-bit RGBA PNG file.
#ifndef TOVPDF_DOCUMENT_PAGE_IMAGE_PNG_H
#define TOVPDF_DOCUMENT_PAGE_IMAGE_PNG_H

#include <cstdint>

namespace tov::document {

// Writes width x height pixels of 4 bytes (R, G, B, A; straight alpha), rows
// `stride` bytes apart, to utf8Path. False when the file cannot be written.
//
// The image goes to a temporary file beside utf8Path, which takes the name
// only once it is complete: a run that is killed while it writes leaves no
// file cut short under that name. A failed write removes its temporary
// file; a killed one leaves it (a name no run looks for). The file is not
// flushed to the disk before the rename: after a power cut the name may
// hold an empty or cut file, which the export finds and draws again (it
// reuses only whole images: page_image_whole.h). A flush per image cost
// three to four times the whole run's time (a 311-page manual on four
// processors), and a page image can always be made again.
//
// libpng at a fast deflate level: page images are mostly flat colour, which
// the fast level compresses nearly as well as the default at a fraction of
// the time, and the encoding is most of a thumbnail's cost.
bool WriteRgbaPng(const char* utf8Path, const uint8_t* pixels, int width, int height,
                  int stride) noexcept;

}  // namespace tov::document

#endif
