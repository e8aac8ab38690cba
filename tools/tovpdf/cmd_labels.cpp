// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf labels FILE [--pages PAGES] [--json]: the page labels (the numbers
// the book prints: i, ii, 1, A-3 ...).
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

// Prints the label of each wanted page, as a line of text or as an entry in one JSON document.
// RunLabels opens the file, resolves the page list and then asks a document reader for the labels,
// so no page is loaded here.
struct LabelsOptions {
  std::string file;
  std::string pages;
  bool json = false;
};

void RunLabels(const LabelsOptions& o) {
  Ref<ITovDocument> doc = OpenOrExit(o.file);
  const std::vector<int32_t> pages = PageListOrExit(doc.get(), o.pages, "--pages");
  Ref<ITovDocumentReader> reader = DocumentReaderOrExit(doc.get());
  Json labels = Json::array();
  for (int32_t index : pages) {
    // The first call, without a buffer, only asks for the length; the second fills the buffer. The
    // extra element keeps room for the terminator, and a negative answer counts as length 0, so
    // the buffer is never empty and ToU8 always finds a terminated string.
    const int32_t n = reader->GetPageLabel(index, nullptr, 0);
    std::vector<tovchar_t> buffer(static_cast<size_t>(n < 0 ? 0 : n) + 1, 0);
    reader->GetPageLabel(index, buffer.data(), static_cast<int32_t>(buffer.size()));
    const std::string label = ToU8(buffer.data());
    if (o.json)
      labels.push_back(Json{{"page", index + 1}, {"label", label}});
    else
      std::printf("%d\t%s\n", index + 1, label.c_str());
  }
  if (o.json) {
    Json document = JsonDocument();
    document["file"] = o.file;
    // Tells programs whether the labels come from the file or are plain page numbers, which the
    // list alone does not show.
    document["hasLabels"] = reader->HasPageLabels() != 0;
    document["labels"] = labels;
    PrintJson(document);
  }
}

}  // namespace

void AddLabelsCommand(CLI::App& app) {
  auto o = std::make_shared<LabelsOptions>();
  CLI::App* cmd = AddCommand(
      app, {"labels", "Print the page labels: the page numbers as the book prints them.",
            "One page a line: its number from 1, a tab, its label (roman, letters, a prefix ...\n"
            "as the file's page labels say). A file without labels gives the page numbers.",
            "tovpdf labels book.pdf --pages 1-12\ntovpdf labels book.pdf --json"});
  AddPdfArgument(cmd, &o->file);
  AddPagesOption(cmd, &o->pages, "the pages, such as 1-5,8 or 3-N; default every page");
  AddJsonFlag(cmd, &o->json);
  cmd->callback([o] { RunLabels(*o); });
}

}  // namespace cli
