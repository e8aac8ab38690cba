// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tests/support/mutool.h"

#include <cstdio>
#include <cstdlib>

#include "tests/support/files.h"

namespace tovtest {

// Renders a page by having `mutool draw` write a PPM file into a TempDir, then reads that file
// back.
RgbImage RenderWithMutool(const std::string& pdfPath, int page, float zoom) {
  RgbImage image;
  TempDir dir;
  const std::string out = dir.File("page.ppm");
  char dpi[32];
  std::snprintf(dpi, sizeof dpi, "%.9g", 72.0 * zoom);
  // mutool counts pages from 1, hence page + 1.
  const std::string cmd = std::string("mutool draw -q -r ") + dpi + " -c rgb -F ppm -o '" + out + "' '" +
                          pdfPath + "' " + std::to_string(page + 1) + " 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return image;
  return ReadPpm(out);
}

}  // namespace tovtest
