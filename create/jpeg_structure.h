// SPDX-License-Identifier: AGPL-3.0-or-later
// The marker structure of a JPEG file, read with checked access.
//
// A JPEG goes into the PDF byte for byte, and a reader of the PDF decodes
// it only when it draws the page: a file cut short or with a broken marker
// structure gives a page that readers draw in part and that qpdf reports
// with warnings. ReadJpegStructure walks the markers from SOI through every
// segment and every scan's entropy-coded data up to EOI, so that only a file
// whose structure holds together passes through as it is.
#ifndef TOVPDF_CREATE_JPEG_STRUCTURE_H
#define TOVPDF_CREATE_JPEG_STRUCTURE_H

#include <cstddef>
#include <cstdint>

namespace tov::create {

struct JpegStructure {
  int components = 0;      // of the frame (SOFn): 1 grey, 3 YCbCr/RGB, 4 CMYK/YCCK
  int width = 0;           // of the frame
  int height = 0;          // of the frame; 0 when a DNL marker gives it
  bool adobe = false;      // an APP14 segment that begins with "Adobe"
  int scans = 0;           // SOS segments
};

// True when bytes[0, size) hold SOI, then segments whose lengths stay inside
// the file, one frame header before the first scan, at least one scan whose
// entropy-coded data ends in a marker, and EOI (bytes after it are allowed).
// *out receives what was read, also when the structure fails.
bool ReadJpegStructure(const uint8_t* bytes, std::size_t size, JpegStructure* out) noexcept;

}  // namespace tov::create

#endif
