// SPDX-License-Identifier: AGPL-3.0-or-later
// MuPDF's own command-line renderer (`mutool draw`) as an independent reader:
// renders a page the way MuPDF's tools do, for comparing pixels with the
// module's.
#ifndef TOVPDF_TESTS_SUPPORT_MUTOOL_H
#define TOVPDF_TESTS_SUPPORT_MUTOOL_H

#include <string>

#include "tests/support/poppler.h"  // RgbImage

namespace tovtest {

// Renders page `page` (0-based) of the PDF at `zoom` pixels per point on
// opaque white, without alpha, with `mutool draw` (contents, annotations and
// widgets); an empty image when mutool fails. The zoom goes to mutool as a
// resolution of 72 * zoom dots per inch, so zooms that are exact in binary
// (1, 1.5, 2.5, ...) give mutool the same transform as the module.
RgbImage RenderWithMutool(const std::string& pdfPath, int page, float zoom);

}  // namespace tovtest

#endif
