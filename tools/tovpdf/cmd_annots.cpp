// tovpdf annots FILE [--page N] [--json]: the ink and text-markup annotations
// of the pages as the module sees them.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tovpdf/annot_edit.h"
#include "tovpdf/commands.h"

namespace cli {

namespace {

struct AnnotsOptions {
  std::string file;
  int page = -1;
  bool json = false;
};

// What a host reads of one annotation: its record and, for text marks, the
// quad list.
nlohmann::ordered_json Describe(ITovAnnotManager* m, ITovAnnot* a) {
  nlohmann::ordered_json out;
  const int32_t type = a->GetType();
  out["type"] = KindName(type);
  out["id"] = HexId(m->GetId(a));
  const std::vector<uint32_t> record = RecordOf(a);
  if (record.size() >= 7) {
    const uint32_t count = record[4];
    nlohmann::ordered_json colour = nlohmann::ordered_json::array();
    for (uint32_t k = 0; k < count && k < 4; ++k) colour.push_back((record[3] >> (8 * k)) & 0xFF);
    out["color"] = colour;
    out["width"] = record[5];
  }
  if ((type & 0xFF) == TOV_ANNOT_INK) {
    // The strokes' point counts, from the record's stroke headers.
    nlohmann::ordered_json strokes = nlohmann::ordered_json::array();
    size_t at = 6;
    const uint32_t n = record.size() >= 7 ? record[2] : 0;
    for (uint32_t s = 0; s < n && at + 1 < record.size(); ++s) {
      const uint32_t points = record[at] & 0xFFFFFu;
      strokes.push_back(points);
      at += 1 + 2 * static_cast<size_t>(points);
    }
    out["stroke_points"] = strokes;
  } else if (ITovStextAnnot* mark = a->AsStext()) {
    nlohmann::ordered_json rects = nlohmann::ordered_json::array();
    ITovStextQuadList* quads = mark->GetQuadList();
    for (int32_t i = 0; quads != nullptr && i < quads->GetCount(); ++i) {
      StextRect r{};
      quads->GetRect(i, &r);
      rects.push_back({r.left, r.top, r.right, r.bottom});
    }
    out["rects"] = rects;  // each as left, top, right, bottom
  }
  out["record"] = RecordHex(record);
  return out;
}

void RunAnnots(const AnnotsOptions& o) {
  Ref<ITovDocument> doc = OpenOrExit(o.file);
  const int32_t count = doc->GetPageCount();
  int first = 0, last = count - 1;
  if (o.page >= 0) {
    if (o.page >= count) Fail("page " + std::to_string(o.page) + " is outside 0.." + std::to_string(count - 1));
    first = last = o.page;
  }
  nlohmann::ordered_json pages = nlohmann::ordered_json::array();
  for (int i = first; i <= last; ++i) {
    Ref<ITovPage> page = LoadPageOrExit(doc.get(), i);
    ITovAnnotManager* m = page->GetAnnotManager();
    const int32_t n = m->GetAll(nullptr, 0);
    std::vector<ITovAnnot*> all(static_cast<size_t>(n));
    const int32_t got = n > 0 ? m->GetAll(all.data(), n) : 0;
    nlohmann::ordered_json annots = nlohmann::ordered_json::array();
    for (int32_t k = 0; k < got; ++k) {
      annots.push_back(Describe(m, all[static_cast<size_t>(k)]));
      all[static_cast<size_t>(k)]->Release();
    }
    if (o.page < 0 && annots.empty() && !o.json) continue;
    pages.push_back({{"page", i}, {"annotations", annots}});
  }

  if (o.json) {
    std::cout << nlohmann::ordered_json{{"file", o.file}, {"pages", pages}}.dump(2) << "\n";
    return;
  }
  if (pages.empty()) std::cout << "no ink or text-markup annotations\n";
  for (const auto& p : pages) {
    std::cout << "page " << p["page"].get<int>() << ": " << p["annotations"].size()
              << " annotation(s)\n";
    for (const auto& a : p["annotations"]) {
      std::cout << "  " << a["type"].get<std::string>() << " " << a["id"].get<std::string>()
                << " color " << a["color"].dump() << " width " << a["width"].dump();
      if (a.contains("stroke_points")) std::cout << " stroke points " << a["stroke_points"].dump();
      if (a.contains("rects")) std::cout << " rects " << a["rects"].dump();
      std::cout << "\n    record " << a["record"].get<std::string>() << "\n";
    }
  }
}

}  // namespace

void AddAnnotsCommand(CLI::App& app) {
  auto o = std::make_shared<AnnotsOptions>();
  CLI::App* cmd = app.add_subcommand("annots", "List the ink and text-markup annotations");
  cmd->footer(
      "For each ink, highlight, underline and strike-out annotation: its kind, its 64-bit id\n"
      "(hex), colour components (0..255), width, the point count of each ink stroke or the\n"
      "rectangles (left, top, right, bottom) of a text mark, and its record in hex words.\n"
      "Other annotation types stay in the file but are not listed.\n"
      "Example: tovpdf annots book.pdf --page 0 --json");
  cmd->add_option("FILE", o->file, "PDF file")->required();
  cmd->add_option("--page", o->page, "only this 0-based page (default: every page that has some)");
  cmd->add_flag("--json", o->json, "JSON instead of text");
  cmd->callback([o] { RunAnnots(*o); });
}

}  // namespace cli
