// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf render FILE [--page PAGE | --pages PAGES] [--zoom Z | -r DPI | -w W
// -h H] [--transparent] -o OUT: renders pages through the module and writes
// each as a picture (.png, or .pnm, .pgm, .pam by OUT's name); with several
// pages OUT holds %d, the page's number, as mutool draw's -o does. With
// --gray8 or --gray4 (grey_output.h) the pages are drawn in grey for an
// e-paper screen and written as PGM or grey PNG pictures.
#include <cstdio>
#include <vector>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "tovpdf/commands.h"
#include "tovpdf/grey_output.h"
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
  std::string pages;
  std::string zoom;
  std::string dpi;
  std::string width;
  std::string height;
  bool transparent = false;
  bool allAnnotations = false;
  bool widgets = false;
  GreyRenderOptions grey;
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

// Where the position of %d (or %0Nd) in name is: its start, length and the
// width it asks for. False when name holds none.
bool FindPageNumberMark(const std::string& name, size_t* at, size_t* length, int* width) {
  for (size_t i = name.find('%'); i != std::string::npos; i = name.find('%', i + 1)) {
    size_t j = i + 1;
    int w = 0;
    while (j < name.size() && name[j] >= '0' && name[j] <= '9' && w < 100) w = w * 10 + (name[j++] - '0');
    if (j < name.size() && name[j] == 'd') {
      *at = i;
      *length = j + 1 - i;
      *width = w;
      return true;
    }
  }
  return false;
}

// name with its %d replaced by the page's number (from 1), zero-padded to
// the width that %0Nd asks for.
std::string NameForPage(const std::string& name, int32_t number) {
  size_t at = 0, length = 0;
  int width = 0;
  if (!FindPageNumberMark(name, &at, &length, &width)) return name;
  std::string digits = std::to_string(number);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  return name.substr(0, at) + digits + name.substr(at + length);
}

void RunRender(const RenderOptions& o) {
  const bool grey = GreyAsked(o.grey);
  const std::string greyExtension = grey ? GreyExtensionOrExit(o.output) : std::string();
  PictureFormat format = PictureFormat::kPng;
  if (!grey && o.output != "-" && !PictureFormatOf(o.output, &format))
    UsageError("-o takes a name ending in .png, .pnm, .pgm or .pam (or - for standard output), not '" + o.output +
               "'");
  if (!grey && o.transparent && !HasTransparency(format))
    UsageError("--transparent needs a picture that keeps transparency (.png or .pam), not '" + o.output + "'");
  if (!o.page.empty() && !o.pages.empty()) UsageError("give --page or --pages, not both");
  const Drawing drawing = o.widgets          ? Drawing::kAllAndWidgets
                          : o.allAnnotations ? Drawing::kAllAnnotations
                                             : Drawing::kModuleAnnotations;
  // Every value is read before anything is opened or written.
  ZoomFor(o, 1, 1);
  const TovGreyOptions greyOptions = grey ? GreyOptionsOrExit(o.grey, drawing, o.transparent) : TovGreyOptions{};
  Ref<ITovDocument> doc = OpenOrExit(o.file);
  std::vector<int32_t> indices;
  if (!o.pages.empty())
    indices = PageListOrExit(doc.get(), o.pages, "--pages");
  else
    indices.push_back(PageIndexOrExit(doc.get(), o.page, "--page"));
  size_t at = 0, length = 0;
  int width = 0;
  const bool numbered = FindPageNumberMark(o.output, &at, &length, &width);
  if (indices.size() > 1 && !numbered)
    UsageError("-o " + o.output + " names one file for " + std::to_string(indices.size()) +
               " pages: put %d in the name for the page's number (page-%d.png)");
  if (indices.size() > 1 && o.output == "-") UsageError("-o - takes one page; give a name with %d for several");

  // Every picture waits under its temporary name until the last page is
  // drawn: a run that fails half-way writes none of them.
  std::vector<std::unique_ptr<OutputFile>> files;
  std::vector<std::string> lines;
  for (const int32_t index : indices) {
    const std::string name = o.output == "-" ? o.output : NameForPage(o.output, index + 1);
    files.push_back(std::make_unique<OutputFile>(name, "", false));
    Ref<ITovPage> page = LoadPageOrExit(doc.get(), index);
    StextRect bounds{};
    page->GetBounds(&bounds);
    const float zoom = ZoomFor(o, bounds.right - bounds.left, bounds.bottom - bounds.top);
    const PngSize size =
        grey ? WritePageGrey(page.get(), zoom, greyOptions, files.back()->path(), greyExtension)
             : WritePagePng(page.get(), zoom, o.transparent, files.back()->path(), drawing, format);
    char line[256];
    std::snprintf(line, sizeof line, ": page %d at zoom %s (%s dpi), %d x %d pixels", index + 1,
                  FloatText(zoom).c_str(), PlainNumber(std::round(zoom * 7200.0) / 100).c_str(), size.width,
                  size.height);
    lines.push_back(files.back()->Name() + line);
  }
  for (auto& file : files) file->Commit();
  std::FILE* report = MessageStream();
  for (const std::string& line : lines) std::fprintf(report, "%s\n", line.c_str());
}

}  // namespace

void AddRenderCommand(CLI::App& app) {
  auto o = std::make_shared<RenderOptions>();
  CLI::App* cmd = AddCommand(
      app, {"render", "Draw pages into PNG or PNM pictures.",
            "The module draws the page's contents and its ink, highlight, underline and strike-out\n"
            "annotations on white (or, with --transparent, on nothing) and writes an 8-bit RGBA PNG,\n"
            "or, by -o's name, a binary .pnm (RGB), .pgm (grey) or .pam (RGB, RGBA when transparent).\n"
            "--pages draws several pages in one run: -o then holds %d, which becomes each page's\n"
            "number from 1 (%03d: 001, as mutool draw -o). Nothing is written unless every page is.\n"
            "The size is one pixel per point (72 dpi) unless --zoom, -r or -w/-h says otherwise;\n"
            "-w and -h fit the page inside that many pixels, keeping its proportions.\n"
            "--all-annotations draws every annotation of the file (notes, free text, stamps,\n"
            "shapes, squiggly lines ...) as the page pictures of 'thumbs' do; --widgets adds the\n"
            "form fields.\n"
            "--gray8 and --gray4 draw in grey on white for an e-paper screen (256 or 16 levels) and\n"
            "write a PGM (-o NAME.pgm, or - for standard output) or a grey PNG (-o NAME.png);\n"
            "--gamma darkens (above 1) or lightens the greys, --dither ordered|diffusion dithers\n"
            "pictures and shadings to 16 levels (text stays crisp), --invert draws white on black.\n"
            "Here -h is the height: the help is --help.",
            "tovpdf render book.pdf --page 3 -r 150 -o page3.png\n"
            "tovpdf render book.pdf --pages 1-N -o page-%d.png\n"
            "tovpdf render book.pdf --pages 2-4 -r 300 -o scan-%03d.pgm\n"
            "tovpdf render book.pdf --page N -w 480 -h 480 -o last.png\n"
            "tovpdf render book.pdf --page 3 --zoom 2 --gray4 --dither ordered -o page3.png"});
  // -h is the height here, as in mutool draw.
  cmd->set_help_flag("--help", "show this help and exit");
  AddPdfArgument(cmd, &o->file);
  AddPageOption(cmd, &o->page, "the page to draw, from 1 (N: the last page); default 1");
  AddPagesOption(cmd, &o->pages, "the pages to draw, like 1-5,8 or 1-N; -o holds %d for the page's number");
  cmd->add_option("--zoom", o->zoom, "pixels per point, more than 0 and at most 64 (default 1, that is 72 dpi)")
      ->type_name("ZOOM");
  cmd->add_option("-r,--resolution", o->dpi, "dots per inch, more than 0 and at most 4608 (72 is zoom 1)")
      ->type_name("DPI");
  cmd->add_option("-w,--width", o->width, "fit the page into this many pixels across")->type_name("PIXELS");
  cmd->add_option("-h,--height", o->height, "fit the page into this many pixels down")->type_name("PIXELS");
  cmd->add_flag("--transparent", o->transparent, "leave the background transparent instead of white");
  cmd->add_flag("--all-annotations", o->allAnnotations, "draw every annotation of the file, not only the module's kinds");
  cmd->add_flag("--widgets", o->widgets, "also draw the form fields (implies --all-annotations)");
  AddGreyRenderOptions(cmd, &o->grey);
  AddOutputOption(cmd, &o->output,
                  "the picture to write (.png, .pnm, .pgm or .pam; with --pages, %d for the page's number)")
      ->required();
  cmd->callback([o] { RunRender(*o); });
}

}  // namespace cli
