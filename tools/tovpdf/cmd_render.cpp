// tovpdf render FILE --page N --zoom Z [--transparent] -o OUT.png: renders one
// page through the module and writes it as an RGBA PNG.
#include <cstdio>
#include <memory>
#include <string>

#include "tovpdf/commands.h"
#include "tovpdf/host.h"
#include "tovpdf/png_output.h"

namespace cli {

namespace {

struct RenderOptions {
  std::string file;
  int page = 0;
  float zoom = 1.0f;
  bool transparent = false;
  std::string output;
};

void RunRender(const RenderOptions& o) {
  Ref<ITovDocument> doc = OpenOrExit(o.file);
  Ref<ITovPage> page = LoadPageOrExit(doc.get(), o.page);
  const PngSize size = WritePagePng(page.get(), o.zoom, o.transparent, o.output);
  std::printf("%s: page %d at zoom %g, %d x %d pixels\n", o.output.c_str(), o.page, o.zoom, size.width,
              size.height);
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
