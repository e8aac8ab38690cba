// tovpdf render FILE --page N --zoom Z [--transparent] -o OUT.png: renders one
// page through the module and writes it as an RGBA PNG.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tovpdf/commands.h"
#include "tovpdf/host.h"

namespace cli {

namespace {

struct RenderOptions {
  std::string file;
  int page = 0;
  float zoom = 1.0f;
  bool transparent = false;
  std::string output;
};

// The module's bitmap is BGRA with premultiplied alpha; PNG stores RGBA with
// straight alpha. Fully transparent pixels become 0, 0, 0, 0.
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
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), width * 4, nullptr))
    Fail("cannot write " + path + ": " + image.message);
}

void RunRender(const RenderOptions& o) {
  Ref<ITovDocument> doc = OpenOrExit(o.file);
  Ref<ITovPage> page = LoadPageOrExit(doc.get(), o.page);
  Ref<ITovBitmap> bitmap(page->Render(o.zoom, o.transparent ? 0 : 1));
  if (!bitmap)
    Fail("page " + std::to_string(o.page) + " cannot be rendered at zoom " + std::to_string(o.zoom) +
         " (too large for the memory there is?)");
  const int width = bitmap->GetWidth();
  const int height = bitmap->GetHeight();
  if (width <= 0 || height <= 0 || bitmap->GetPixels() == nullptr)
    Fail("the page is empty at zoom " + std::to_string(o.zoom));
  const std::vector<uint8_t> rgba =
      ToStraightRgba(bitmap->GetPixels(), static_cast<size_t>(width) * static_cast<size_t>(height));
  WritePng(o.output, rgba, width, height);
  std::printf("%s: page %d at zoom %g, %d x %d pixels\n", o.output.c_str(), o.page, o.zoom, width,
              height);
}

}  // namespace

void AddRenderCommand(CLI::App& app) {
  auto o = std::make_shared<RenderOptions>();
  CLI::App* cmd = app.add_subcommand("render", "Render one page to a PNG file");
  cmd->footer(
      "The page is drawn by the module (its contents and its ink, underline, strike-out and\n"
      "highlight annotations) at one pixel per point times the zoom, on opaque white or,\n"
      "with --transparent, on a transparent background, and written as an 8-bit RGBA PNG.\n"
      "Example: tovpdf render book.pdf --page 0 --zoom 2 -o page0.png");
  cmd->add_option("FILE", o->file, "PDF file")->required();
  cmd->add_option("--page", o->page, "0-based page index (default 0)");
  cmd->add_option("--zoom", o->zoom, "pixels per point, above 0 (default 1)")
      ->check(CLI::PositiveNumber);
  cmd->add_flag("--transparent", o->transparent, "transparent instead of white background");
  cmd->add_option("-o,--output", o->output, "PNG file to write")->required();
  cmd->callback([o] { RunRender(*o); });
}

}  // namespace cli
