// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf links FILE [--pages PAGES] [--json]: the links of pages.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tovpdf/commands.h"
#include "tovpdf/host.h"
#include "tovpdf/json_output.h"
#include "tovpdf/options.h"
#include "tovpdf/reader_faces.h"

namespace cli {

namespace {

// Lists the links of the wanted pages with their rectangles and targets. For each page RunLinks
// loads the page, gets a reader from it and a link list from the reader. Text lines go out as the
// links are read, while JSON entries are gathered and printed as one document after the last page.
struct LinksOptions {
  std::string file;
  std::string pages;
  bool json = false;
};

void RunLinks(const LinksOptions& o) {
  Ref<ITovDocument> doc = OpenOrExit(o.file);
  const std::vector<int32_t> pages = PageListOrExit(doc.get(), o.pages, "--pages");
  Json links = Json::array();
  for (int32_t index : pages) {
    // These three references live for one pass of the loop, so pages do not pile up on a long
    // document. They are dropped in reverse order: list, reader, page.
    Ref<ITovPage> page = LoadPageOrExit(doc.get(), index);
    Ref<ITovPageReader> reader = PageReaderOrExit(page.get());
    Ref<ITovLinkList> list(reader->LoadLinks());
    // A null list is a failure and ends the run. A page without links is no error: its list has a
    // count of 0 and the loop below adds nothing.
    if (!list) Fail("the links of page " + std::to_string(index + 1) + " cannot be read");
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      TovLink link{};
      list->GetLink(i, &link);
      const StextRect& r = link.rect;
      if (o.json) {
        links.push_back(Json{{"page", index + 1},
                             {"rect", JsonRect(r.left, r.top, r.right, r.bottom)},
                             {"target", JsonTarget(link.target, list->GetUri(i))}});
      } else {
        std::printf("page %d [%s %s %s %s] -> %s\n", index + 1, FloatText(r.left).c_str(), FloatText(r.top).c_str(),
                    FloatText(r.right).c_str(), FloatText(r.bottom).c_str(),
                    TargetText(link.target, list->GetUri(i)).c_str());
      }
    }
  }
  // With no links at all, the JSON still has an empty "links" array, whereas the text form prints
  // nothing.
  if (o.json) {
    Json document = JsonDocument();
    document["file"] = o.file;
    document["links"] = links;
    PrintJson(document);
  }
}

}  // namespace

void AddLinksCommand(CLI::App& app) {
  auto o = std::make_shared<LinksOptions>();
  CLI::App* cmd = AddCommand(
      app, {"links", "Print the links of pages and where they lead.",
            "One link a line: its page, its rectangle [left top right bottom] in points from the\n"
            "page's top-left corner, and its target: a page (from 1) with the point on it, or a\n"
            "web address. Named destinations are resolved to their page.",
            "tovpdf links book.pdf --pages 1-3\ntovpdf links book.pdf --json"});
  AddPdfArgument(cmd, &o->file);
  AddPagesOption(cmd, &o->pages, "the pages, such as 1-5,8 or 3-N; default every page");
  AddJsonFlag(cmd, &o->json);
  cmd->callback([o] { RunLinks(*o); });
}

}  // namespace cli
