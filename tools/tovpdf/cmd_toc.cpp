// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf toc FILE [--json]: the document's outline (table of contents).
#include <cstdio>
#include <memory>
#include <string>

#include "tovpdf/commands.h"
#include "tovpdf/host.h"
#include "tovpdf/json_output.h"
#include "tovpdf/options.h"
#include "tovpdf/reader_faces.h"

namespace cli {

namespace {

// Prints a PDF's outline, either as indented text or as one JSON document. The callback given to
// the parser opens the file, gets a reader from the document and loads the outline from the
// reader. One flat loop then visits the items by index, so nesting shows only in each item's
// level. Text lines go out as the items are read, while JSON items are gathered and printed in one
// piece at the end.
struct TocOptions {
  std::string file;
  bool json = false;
};

void RunToc(const TocOptions& o) {
  Ref<ITovDocument> doc = OpenOrExit(o.file);
  Ref<ITovDocumentReader> reader = DocumentReaderOrExit(doc.get());
  Ref<ITovOutline> outline(reader->LoadOutline());
  if (!outline) Fail("the outline of " + o.file + " cannot be read");
  // Made an array at once, so that an outline without items is written as [] and not as null.
  Json items = Json::array();
  for (int32_t i = 0; i < outline->GetCount(); ++i) {
    TovOutlineItem item{};
    outline->GetItem(i, &item);
    const std::string title = ToU8(outline->GetTitle(i));
    if (o.json) {
      items.push_back(Json{{"level", item.level},
                           {"title", title},
                           {"target", JsonTarget(item.target, outline->GetUri(i))},
                           {"children", item.childCount},
                           {"open", item.open != 0}});
      continue;
    }
    // An item, indented two spaces a level, "+" for closed items with children.
    std::printf("%*s%s%s\t%s\n", item.level * 2, "", item.childCount > 0 && item.open == 0 ? "+ " : "",
                title.c_str(), TargetText(item.target, outline->GetUri(i)).c_str());
  }
  if (o.json) {
    Json document = JsonDocument();
    document["file"] = o.file;
    document["outline"] = items;
    PrintJson(document);
  } else if (outline->GetCount() == 0) {
    std::printf("%s has no outline\n", o.file.c_str());
  }
}

}  // namespace

void AddTocCommand(CLI::App& app) {
  // The parser fills these fields through plain pointers and runs the callback after this function
  // has returned. The callback's copy of the shared pointer keeps them alive until then.
  auto o = std::make_shared<TocOptions>();
  CLI::App* cmd = AddCommand(
      app, {"toc", "Print the table of contents (the outline) of a PDF.",
            "One item a line, indented by level, with where it leads: a page (from 1) and the\n"
            "point on it in points from its top-left corner, or a web address. \"+\" marks an\n"
            "item the file shows closed.",
            "tovpdf toc book.pdf\ntovpdf toc book.pdf --json"});
  AddPdfArgument(cmd, &o->file);
  AddJsonFlag(cmd, &o->json);
  cmd->callback([o] { RunToc(*o); });
}

}  // namespace cli
