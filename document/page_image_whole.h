// SPDX-License-Identifier: AGPL-3.0-or-later
// Whether a page image under its final name is whole.
//
// The export reuses an image that exists under its name instead of drawing
// the page again. A file that a power cut, a full disk or another program
// left short (or empty, or filled with anything else) must not pass for
// done: it is drawn again and replaced.
#ifndef TOVPDF_DOCUMENT_PAGE_IMAGE_WHOLE_H
#define TOVPDF_DOCUMENT_PAGE_IMAGE_WHOLE_H

namespace tov::document {

// Purpose: tells a whole PNG file from one cut short or of something else,
//          cheaply: only the file's first 16 bytes (the PNG signature and
//          the header of the IHDR chunk that must follow it) and its last
//          12 (an IEND chunk: length 0, type, CRC AE 42 60 82) are read.
//          A file cut anywhere before its end lacks the final IEND.
// Params:  utf8Path: the file's UTF-8 path (null or empty: not whole).
// Returns: true for a regular file that starts and ends so; false for any
//          other file, a folder, a missing path or a failed read.
bool IsWholePng(const char* utf8Path) noexcept;

}  // namespace tov::document

#endif
