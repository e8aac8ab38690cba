#include "tests/support/mutool.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tests/support/files.h"

namespace tovtest {

RgbImage RenderWithMutool(const std::string& pdfPath, int page, float zoom) {
  RgbImage image;
  TempDir dir;
  const std::string out = dir.File("page.ppm");
  char dpi[32];
  std::snprintf(dpi, sizeof dpi, "%.9g", 72.0 * zoom);
  const std::string cmd = std::string("mutool draw -q -r ") + dpi + " -c rgb -F ppm -o '" + out + "' '" +
                          pdfPath + "' " + std::to_string(page + 1) + " 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return image;
  std::ifstream in(out, std::ios::binary);
  if (!in) return image;
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  in.get();
  if (magic != "P6" || w <= 0 || h <= 0 || maxval != 255) return image;
  image.rgb.resize(static_cast<size_t>(w) * h * 3);
  in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
  if (!in) return RgbImage();
  image.width = w;
  image.height = h;
  return image;
}

}  // namespace tovtest
