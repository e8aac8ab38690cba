// tovpdf info FILE [--json]: page count, metadata and page sizes.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tovpdf/commands.h"
#include "tovpdf/host.h"

namespace cli {

namespace {

struct InfoOptions {
  std::string file;
  bool json = false;
};

std::string Metadata(ITovDocument* doc, const char* key) {
  char buf[1024];
  const int32_t n = doc->GetMetadata(key, buf, sizeof buf);
  return n > 0 ? std::string(buf) : std::string();
}

void RunInfo(const InfoOptions& o) {
  Ref<ITovDocument> doc = OpenOrExit(o.file);
  const int32_t count = doc->GetPageCount();
  const char* keys[][2] = {{"format", "format"},       {"encryption", "encryption"},
                           {"Title", "info:Title"},     {"Author", "info:Author"},
                           {"Producer", "info:Producer"}, {"Creator", "info:Creator"}};
  nlohmann::ordered_json out;
  out["file"] = o.file;
  out["pages"] = count;
  for (const auto& k : keys) out["metadata"][k[0]] = Metadata(doc.get(), k[1]);
  nlohmann::ordered_json sizes = nlohmann::ordered_json::array();
  for (int32_t i = 0; i < count; ++i) {
    Ref<ITovPage> page(doc->LoadPage(i));
    if (!page) {
      sizes.push_back(nullptr);
      continue;
    }
    StextRect r{};
    page->GetBounds(&r);
    sizes.push_back({{"index", i}, {"width", r.right - r.left}, {"height", r.bottom - r.top}});
  }
  out["page_sizes"] = sizes;

  if (o.json) {
    std::cout << out.dump(2) << "\n";
    return;
  }
  std::cout << "file:        " << o.file << "\n";
  std::cout << "pages:       " << count << "\n";
  for (const auto& k : keys) {
    std::string label = std::string(k[0]) + ":";
    label.resize(13, ' ');
    std::cout << label << out["metadata"][k[0]].get<std::string>() << "\n";
  }
  for (const auto& s : sizes) {
    if (s.is_null()) continue;
    std::printf("page %d:      %g x %g pt\n", s["index"].get<int>(), s["width"].get<double>(),
                s["height"].get<double>());
  }
}

}  // namespace

void AddInfoCommand(CLI::App& app) {
  auto o = std::make_shared<InfoOptions>();
  CLI::App* cmd = app.add_subcommand("info", "Print the page count, metadata and page sizes");
  cmd->add_option("FILE", o->file, "PDF file")->required();
  cmd->add_flag("--json", o->json, "Print JSON");
  cmd->callback([o] { RunInfo(*o); });
}

}  // namespace cli
