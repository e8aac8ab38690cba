// SPDX-License-Identifier: AGPL-3.0-or-later
// Fixture pages for rendering tests, one per kind of drawing, written by
// code: text, vector paths (fills, strokes, dashes, a shading), pictures
// scaled up and down, transparency (groups, blend modes, a soft mask) and a
// page with ink and highlight annotations.
#ifndef TOVPDF_TESTS_SUPPORT_DRAWING_PAGES_H
#define TOVPDF_TESTS_SUPPORT_DRAWING_PAGES_H

#include <string>
#include <vector>

namespace tovtest {

enum class DrawingKind { kText, kVector, kImages, kTransparency, kAnnotated };

struct DrawingPage {
  DrawingKind kind;
  const char* name;
  std::string pdf;  // a one-page PDF
};

// One page of every kind. The text and annotated pages have odd sizes in
// points (601 x 777 and 595.3 x 841.9), so that their heights at most zooms
// are odd numbers of pixels.
std::vector<DrawingPage> DrawingPages();

}  // namespace tovtest

#endif
