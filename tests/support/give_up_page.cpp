// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tests/support/give_up_page.h"

#include <vector>

#include "tests/support/pdf_builder.h"

namespace tovtest {

// Builds the PDF around a font that leads back to itself: its glyph shows code 97 in /T3, which
// the font's own /Resources map to that same font. Pages share this resource dictionary and pick
// one of two content streams. A giveUpAt outside 0 to pageCount - 1 gives plain pages only.
std::string SelfUsingType3Pdf(int pageCount, int giveUpAt, bool clipped) {
  PdfBuilder b;
  const int catalog = b.Reserve();
  // Numbers reserved ahead break two cycles: pages name their parent before /Kids is known, and
  // the font and its resources name each other.
  const int pages = b.Reserve();
  const int font = b.Reserve();
  const int glyph = b.AddStream("", "100 0 d0 0 0 100 100 re f BT /T3 1 Tf (a) Tj ET");
  const int fontResources = b.Add("<< /Font << /T3 " + std::to_string(font) + " 0 R >> >>");
  b.Set(font, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 100 100] /FontMatrix [0.01 0 0 0.01 0 0] "
              "/CharProcs << /a " + std::to_string(glyph) + " 0 R >> /Encoding << /Type /Encoding "
              "/Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [100] /Resources " +
              std::to_string(fontResources) + " 0 R >>");
  // The outer glyph's square is 100 x 0.01 x 20 = 20 points wide, from 20 to 40 both ways, so
  // inside the clip.
  const std::string text = "BT /T3 20 Tf 20 20 Td (a) Tj ET";
  const int givingUp = b.AddStream("", "1 0 0 rg 10 110 80 80 re f " +
                                           (clipped ? "q 0 0 100 100 re W n " + text + " Q" : text) +
                                           " 0 0 1 rg 110 110 80 80 re f");
  const int plain = b.AddStream("", "1 0 0 rg 10 110 80 80 re f 0 0 1 rg 110 110 80 80 re f");
  std::string kids;
  for (int i = 0; i < pageCount; ++i) {
    const int page = b.Add("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /MediaBox [0 0 200 200] "
                           "/Contents " + std::to_string(i == giveUpAt ? givingUp : plain) + " 0 R /Resources " +
                           std::to_string(fontResources) + " 0 R >>");
    kids += std::to_string(page) + " 0 R ";
  }
  // Only now does kids hold every page's reference.
  b.Set(pages, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount) + " >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
  return b.Build(catalog);
}

}  // namespace tovtest
