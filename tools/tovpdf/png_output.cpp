// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tovpdf/png_output.h"

#include <png.h>

#include "tovpdf/host.h"
#include "tovpdf/values.h"

namespace cli {

std::vector<uint8_t> ToStraightRgba(const uint8_t* bgra, size_t pixels) {
  std::vector<uint8_t> rgba(pixels * 4);
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* in = bgra + i * 4;
    uint8_t* out = rgba.data() + i * 4;
    const unsigned a = in[3];
    auto straight = [a](unsigned c) -> uint8_t {
      if (a == 0) return 0;
      if (a == 255) return static_cast<uint8_t>(c);
      const unsigned v = (c * 255 + a / 2) / a;
      return static_cast<uint8_t>(v > 255 ? 255 : v);
    };
    out[0] = straight(in[2]);
    out[1] = straight(in[1]);
    out[2] = straight(in[0]);
    out[3] = static_cast<uint8_t>(a);
  }
  return rgba;
}

void WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  // Fewer filter trials and a lighter compression: several times faster to
  // write for a slightly larger file.
  image.flags = PNG_IMAGE_FLAG_FAST;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), width * 4, nullptr))
    Fail(std::string("cannot write the PNG picture: ") + image.message);
}

PngSize WritePagePng(ITovPage* page, float zoom, bool transparent, const std::string& path, Drawing drawing) {
  Ref<ITovBitmap> bitmap;
  if (drawing == Drawing::kModuleAnnotations) {
    bitmap = Ref<ITovBitmap>(page->Render(zoom, transparent ? 0 : 1));
  } else {
    Ref<ITovPageReader> reader(TovGetReader()->GetPageReader(page));
    if (reader)
      bitmap = Ref<ITovBitmap>(reader->RenderAll(zoom, transparent ? 0 : 1,
                                                 drawing == Drawing::kAllAndWidgets ? uint32_t{TOV_RENDER_WIDGETS} : 0u));
  }
  if (!bitmap)
    Fail("page " + std::to_string(page->GetPageIndex() + 1) + " cannot be drawn at zoom " +
         PlainNumber(zoom) + " (too large for the memory there is?)");
  const int width = bitmap->GetWidth();
  const int height = bitmap->GetHeight();
  if (width <= 0 || height <= 0 || bitmap->GetPixels() == nullptr)
    Fail("page " + std::to_string(page->GetPageIndex() + 1) + " has no pixels at zoom " + PlainNumber(zoom));
  const std::vector<uint8_t> rgba =
      ToStraightRgba(bitmap->GetPixels(), static_cast<size_t>(width) * static_cast<size_t>(height));
  WritePng(path, rgba, width, height);
  return PngSize{width, height};
}

}  // namespace cli
