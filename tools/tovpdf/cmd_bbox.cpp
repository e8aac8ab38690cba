// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf bbox FILE [--page PAGES] [--json]: the rectangle that each page's
// contents paint, for trimming margins (as Ghostscript's bbox device finds
// it, in page space).
#include <tovpdf/tovpdf_epaper.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tovpdf/commands.h"
#include "tovpdf/host.h"
#include "tovpdf/json_output.h"
#include "tovpdf/options.h"

namespace cli {

namespace {

// Measures the area that each chosen page paints and reports one result per page, in the order of
// the page list. RunBbox asks the e-paper extension for each box and either prints a line at once
// or gathers JSON for the end. When a later page cannot be measured, text output has already shown
// the earlier pages, while JSON output has printed nothing.
struct BboxOptions {
  std::string file;
  std::string pages;
  bool json = false;
};

void RunBbox(const BboxOptions& o) {
  Ref<ITovDocument> doc = OpenOrExit(o.file);
  const std::vector<int32_t> pages = PageListOrExit(doc.get(), o.pages, "--page");
  // Asked for once, before the loop, so a missing extension ends the command before any page is
  // loaded or printed.
  ITovEpaper* epaper = TovGetEpaper();
  if (epaper == nullptr) Fail("the module's e-paper extension cannot start");
  Json list = Json::array();
  for (int32_t index : pages) {
    Ref<ITovPage> page = LoadPageOrExit(doc.get(), index);
    StextRect r{};
    const int32_t result = epaper->GetContentBox(page.get(), &r);
    // Two results let the run go on: TOV_DONE, with a box in r, and TOV_FAILED, without one. Any
    // other result ends the command at this page.
    if (result != TOV_DONE && result != TOV_FAILED)
      Fail("the content of page " + std::to_string(index + 1) + " cannot be measured");
    // TOV_FAILED: nothing painted (or nothing could be drawn): no box.
    const bool painted = result == TOV_DONE;
    if (o.json) {
      // Json() is null, so an empty page keeps its entry and "pages" has one element for each page
      // asked for. Both branches must be of type Json for the conditional to compile.
      list.push_back(Json{{"page", index + 1}, {"box", painted ? JsonRect(r.left, r.top, r.right, r.bottom) : Json()}});
    } else if (painted) {
      // The strings that FloatText returns live until the end of this statement, so their c_str()
      // pointers are valid while printf reads them.
      std::printf("page %d [%s %s %s %s]\n", index + 1, FloatText(r.left).c_str(), FloatText(r.top).c_str(),
                  FloatText(r.right).c_str(), FloatText(r.bottom).c_str());
    } else {
      std::printf("page %d empty\n", index + 1);
    }
  }
  if (o.json) {
    Json document = JsonDocument();
    document["file"] = o.file;
    document["pages"] = list;
    PrintJson(document);
  }
}

}  // namespace

void AddBboxCommand(CLI::App& app) {
  // Shared with the callback, because parsing fills these options after this function has
  // returned.
  auto o = std::make_shared<BboxOptions>();
  CLI::App* cmd = AddCommand(
      app, {"bbox", "Print the rectangle that each page's contents paint.",
            "One page a line: its number and the rectangle [left top right bottom] in points from\n"
            "the page's top-left corner that holds every mark of its text, paths and pictures\n"
            "(within a quarter of a point), or 'empty' for a page that paints nothing. White\n"
            "marks (a white background) and annotations do not count. With --json each page\n"
            "has its rectangle under \"box\" (null for an empty page).",
            "tovpdf bbox book.pdf --page 3\ntovpdf bbox book.pdf --json"});
  AddPdfArgument(cmd, &o->file);
  cmd->add_option("--page,--pages", o->pages, "the pages, such as 3, 1-5,8 or 3-N; default every page")
      ->type_name("PAGES");
  AddJsonFlag(cmd, &o->json);
  cmd->callback([o] { RunBbox(*o); });
}

}  // namespace cli
