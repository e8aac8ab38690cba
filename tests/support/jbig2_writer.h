// SPDX-License-Identifier: AGPL-3.0-or-later
// PDF fixtures with JBIG2 pictures, written by code (Debian has no JBIG2
// encoder): pictures whose streams are coded by the MQ encoder and the
// segment writer of jbig2_segments.h, with the bitmap each one decodes to.
//
// The document's pages (0-based):
//   page 0  two pictures, "text" and "more text", each an immediate text
//           region of letter shapes drawn from ONE symbol dictionary that
//           both image streams share through one /JBIG2Globals stream
//           (three height classes: '.', lower case, capitals and digits);
//   page 1  "generic": an immediate generic region (template 0) with no
//           globals: a frame, a disc, diagonals, a checkerboard and noise
//           (a checkerboard alone when smaller than 16 x 16).
// Each picture is an image XObject (/DeviceGray, 1 bit, /JBIG2Decode): JBIG2's
// black (1) shows black.
//
// Variants (Jbig2PdfOptions, and the table kJbig2Variants):
//   stretch false  each picture at one point per pixel, the page just holding
//                  them: at zoom 1 a picture's pixels are the page's pixels
//                  from (Jbig2Picture::x, Jbig2Picture::y) on;
//   stretch true   US-letter pages, the pictures stretched over most of the
//                  page: a render at zoom 2 to 5 makes large page pictures
//                  with each picture row spread over several bitmap rows;
//   oddHeight      every picture (and, with stretch false, every page) of an
//                  odd height; otherwise even heights;
//   glyphScale     letter shapes magnified (bigger text pictures);
//   textRepeat     each text picture's lines written that many times over
//                  (a page of text, thousands of glyphs, as a scanned book
//                  page has);
//   genericWidth/genericHeight  the size of the generic picture (e.g. 2 x 2
//                  stretched over the page);
//   genericStripe  > 0: the generic picture's page is striped: one generic
//                  region per stripe of that many rows, each followed by an
//                  end-of-stripe segment;
//   genericHeightUnknown  with genericStripe: the page information gives no
//                  height (0xFFFFFFFF), as a scanner that learns the height
//                  at the end writes it: the stripes make the page.
#ifndef TOVPDF_TESTS_SUPPORT_JBIG2_WRITER_H
#define TOVPDF_TESTS_SUPPORT_JBIG2_WRITER_H

#include <string>
#include <vector>

#include "tests/support/jbig2_bitmap.h"

namespace tovtest {

struct Jbig2PdfOptions {
  bool stretch = false;
  bool oddHeight = false;
  int glyphScale = 1;    // 1 to 16
  int textRepeat = 1;    // 1 to 200
  int genericWidth = 0;  // 0: 150
  int genericHeight = 0; // 0: 100, or 101 with oddHeight
  int genericStripe = 0; // 0: one region for the whole picture
  bool genericHeightUnknown = false;
};

// One picture of the fixture.
struct Jbig2Picture {
  std::string name;      // "text", "more text", "generic"
  std::string resource;  // its name in the page's /XObject resources, e.g. "ImText"
  int page = 0;          // 0-based
  MonoBitmap bitmap;     // what the picture decodes to (1: black)
  std::string globals;   // the /JBIG2Globals stream's data; empty when none
  std::string stream;    // the image stream's data: the picture's page segments
  // Where the picture is drawn, in points from the page's top-left corner.
  double x = 0, y = 0, width = 0, height = 0;
};

struct Jbig2Fixture {
  std::string pdf;
  std::vector<Jbig2Picture> pictures;  // "text", "more text" (page 0), "generic" (page 1)
  // Each page's size in points.
  std::vector<double> pageWidths, pageHeights;
};

// A named variant for tables of tests.
struct Jbig2Variant {
  const char* name;
  Jbig2PdfOptions options;
};
// natural, odd, stretched, stretched_odd, scanned_page. scanned_page is a
// page of text, some 3,000 glyphs in two pictures stretched over the page
// from one shared dictionary: drawn in bands at zoom 2 by several threads
// that decode it at once with the globals they share, it crashes jbig2dec.
extern const Jbig2Variant kJbig2Variants[5];

// Purpose: the whole fixture: the PDF and what each picture decodes to.
// Params: options - the variant (see the header comment).
// Returns: the fixture. Throws std::invalid_argument for options out of range.
Jbig2Fixture MakeJbig2Fixture(const Jbig2PdfOptions& options);

// Purpose: shorthand for MakeJbig2Fixture(options).pdf.
std::string Jbig2PagesPdf(const Jbig2PdfOptions& options);

}  // namespace tovtest

#endif
