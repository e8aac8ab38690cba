// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf render FILE [--page PAGE] [--zoom Z | -r DPI | -w W -h H]
// [--transparent] -o OUT.png: renders one page through the module and writes
// it as an RGBA PNG.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "tovpdf/commands.h"
#include "tovpdf/host.h"
#include "tovpdf/json_output.h"
#include "tovpdf/options.h"
#include "tovpdf/output_file.h"
#include "tovpdf/png_output.h"
#include "tovpdf/values.h"

namespace cli {

namespace {

struct RenderOptions {
  std::string file;
  std::string page;
  std::string zoom;
  std::string dpi;
  std::string width;
  std::string height;
  bool transparent = false;
  bool allAnnotations = false;
  bool widgets = false;
  std::string output;
};

// The largest zoom taken: 64 pixels per point (4608 dpi) already makes a
// letter page 39168 x 50688 pixels, more memory than most machines have.
constexpr double kMaxZoom = 64;
constexpr double kMaxPixels = 100000;

// The zoom the options ask for on a page of the given size in points.
float ZoomFor(const RenderOptions& o, float pageWidth, float pageHeight) {
  const int given = !o.zoom.empty() + !o.dpi.empty() + (!o.width.empty() || !o.height.empty());
  if (given > 1) UsageError("give one of --zoom, -r (--resolution) or -w/-h, not several");
  if (!o.zoom.empty()) return static_cast<float>(ParseNumber(o.zoom, "--zoom", {0, kMaxZoom, false}));
  if (!o.dpi.empty())
    return static_cast<float>(ParseNumber(o.dpi, "-r (--resolution)", {0, kMaxZoom * 72, false}) / 72.0);
  if (o.width.empty() && o.height.empty()) return 1.0f;
  // Fit inside the box, keeping the page's proportions (as mutool draw -w -h).
  double zoom = kMaxZoom;
  if (!o.width.empty() && pageWidth > 0)
    zoom = std::min(zoom, ParseWholeNumber(o.width, "-w (--width)", {1, kMaxPixels}) / double(pageWidth));
  if (!o.height.empty() && pageHeight > 0)
    zoom = std::min(zoom, ParseWholeNumber(o.height, "-h (--height)", {1, kMaxPixels}) / double(pageHeight));
  return static_cast<float>(zoom);
}

void RunRender(const RenderOptions& o) {
  RequireExtension(o.output, "-o", ".png");
  // Every value is read before anything is opened or written.
  ZoomFor(o, 1, 1);
  OutputFile png(o.output, ".png", false);
  Ref<ITovDocument> doc = OpenOrExit(o.file);
  const int32_t index = PageIndexOrExit(doc.get(), o.page, "--page");
  Ref<ITovPage> page = LoadPageOrExit(doc.get(), index);
  StextRect bounds{};
  page->GetBounds(&bounds);
  const float zoom = ZoomFor(o, bounds.right - bounds.left, bounds.bottom - bounds.top);
  const Drawing drawing = o.widgets          ? Drawing::kAllAndWidgets
                          : o.allAnnotations ? Drawing::kAllAnnotations
                                             : Drawing::kModuleAnnotations;
  const PngSize size = WritePagePng(page.get(), zoom, o.transparent, png.path(), drawing);
  png.Commit();
  std::fprintf(MessageStream(), "%s: page %d at zoom %s (%s dpi), %d x %d pixels\n", png.Name().c_str(),
               index + 1, FloatText(zoom).c_str(), PlainNumber(std::round(zoom * 7200.0) / 100).c_str(), size.width,
               size.height);
}

}  // namespace

void AddRenderCommand(CLI::App& app) {
  auto o = std::make_shared<RenderOptions>();
  CLI::App* cmd = AddCommand(
      app, {"render", "Draw one page into a PNG picture.",
            "The module draws the page's contents and its ink, highlight, underline and strike-out\n"
            "annotations on white (or, with --transparent, on nothing) and writes an 8-bit RGBA PNG.\n"
            "The size is one pixel per point (72 dpi) unless --zoom, -r or -w/-h says otherwise;\n"
            "-w and -h fit the page inside that many pixels, keeping its proportions.\n"
            "--all-annotations draws every annotation of the file (notes, free text, stamps,\n"
            "shapes, squiggly lines ...) as the page pictures of 'thumbs' do; --widgets adds the\n"
            "form fields.\n"
            "Here -h is the height: the help is --help.",
            "tovpdf render book.pdf --page 3 -r 150 -o page3.png\n"
            "tovpdf render book.pdf --page N -w 480 -h 480 -o last.png"});
  // -h is the height here, as in mutool draw.
  cmd->set_help_flag("--help", "show this help and exit");
  AddPdfArgument(cmd, &o->file);
  AddPageOption(cmd, &o->page, "the page to draw, from 1 (N: the last page); default 1");
  cmd->add_option("--zoom", o->zoom, "pixels per point, more than 0 and at most 64 (default 1, that is 72 dpi)")
      ->type_name("ZOOM");
  cmd->add_option("-r,--resolution", o->dpi, "dots per inch, more than 0 and at most 4608 (72 is zoom 1)")
      ->type_name("DPI");
  cmd->add_option("-w,--width", o->width, "fit the page into this many pixels across")->type_name("PIXELS");
  cmd->add_option("-h,--height", o->height, "fit the page into this many pixels down")->type_name("PIXELS");
  cmd->add_flag("--transparent", o->transparent, "leave the background transparent instead of white");
  cmd->add_flag("--all-annotations", o->allAnnotations, "draw every annotation of the file, not only the module's kinds");
  cmd->add_flag("--widgets", o->widgets, "also draw the form fields (implies --all-annotations)");
  AddOutputOption(cmd, &o->output, "the PNG file to write (its name ends in .png)")->required();
  cmd->callback([o] { RunRender(*o); });
}

}  // namespace cli
