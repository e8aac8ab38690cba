// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf annots FILE [--pages PAGES] [--json]: the ink and text-markup annotations
// of the pages as the module sees them.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "tovpdf/annot_edit.h"
#include "tovpdf/commands.h"
#include "tovpdf/json_output.h"
#include "tovpdf/notebook_commands.h"
#include "tovpdf/options.h"

namespace cli {

namespace {

// Collects the ink and text-mark annotations of the chosen pages as JSON, then prints that JSON or
// text lines made from it, so both forms report the same values. RunAnnots walks the pages,
// fetches the annotations from each page's manager and has Describe turn each one into an object.
// With --all the work goes to RunAllAnnots before a page is loaded here.
struct AnnotsOptions {
  std::string file;
  std::string pages;
  bool json = false;
  bool all = false;  // every kind, through the notebook extension
};

// What a host reads of one annotation: its record and, for text marks, the
// quad list.
Json Describe(ITovAnnotManager* m, ITovAnnot* a) {
  Json out;
  const int32_t type = a->GetType();
  out["type"] = KindName(type);
  out["id"] = HexId(m->GetId(a));
  const std::vector<uint32_t> record = RecordOf(a);
  // A shorter record, the empty one included, gives no "color" or "width" key; the text output
  // tests for the key before it prints them.
  if (record.size() >= 7) {
    const uint32_t count = record[4];
    Json colour = Json::array();
    // Components are packed from the low byte up: 0x00332211 with a count of 3 gives [17, 34, 51].
    // The limit of 4 is what one 32-bit word can hold.
    for (uint32_t k = 0; k < count && k < 4; ++k) colour.push_back((record[3] >> (8 * k)) & 0xFF);
    out["color"] = colour;
    // The record's width word holds the border width cut to a whole number.
    out["width"] = static_cast<int32_t>(record[5]);
  }
  if ((type & 0xFF) == TOV_ANNOT_INK) {
    // The strokes' point counts, from the record's stroke headers.
    Json strokes = Json::array();
    // Words 0 to 5 are the header, so the first stroke starts at word 6.
    size_t at = 6;
    const uint32_t n = record.size() >= 7 ? record[2] : 0;
    // The stroke count comes from the record itself, so the second test ends the walk when the
    // words run out first.
    for (uint32_t s = 0; s < n && at + 1 < record.size(); ++s) {
      // The low 20 bits hold the point count; the upper 12 are dropped.
      const uint32_t points = record[at] & 0xFFFFFu;
      strokes.push_back(points);
      // A stroke takes one header word and two words per point: 3 points at word 6 put the next
      // header at word 13.
      at += 1 + 2 * static_cast<size_t>(points);
    }
    out["stroke_points"] = strokes;
  } else if (ITovStextAnnot* mark = a->AsStext()) {
    Json rects = Json::array();
    ITovStextQuadList* quads = mark->GetQuadList();
    // A mark without a quad list still gets "rects", as an empty array.
    for (int32_t i = 0; quads != nullptr && i < quads->GetCount(); ++i) {
      StextRect r{};
      quads->GetRect(i, &r);
      rects.push_back(JsonRect(r.left, r.top, r.right, r.bottom));
    }
    out["rects"] = rects;
  }
  out["record"] = RecordHex(record);
  return out;
}

void RunAnnots(const AnnotsOptions& o) {
  Ref<ITovDocument> doc = OpenOrExit(o.file);
  const std::vector<int32_t> wanted = PageListOrExit(doc.get(), o.pages, "--pages");
  // Naming pages also asks for the empty ones to be listed, hence the test passed as listEmpty.
  if (o.all) return RunAllAnnots(doc.get(), o.file, wanted, !o.pages.empty(), o.json);
  Json pages = Json::array();
  for (int32_t i : wanted) {
    Ref<ITovPage> page = LoadPageOrExit(doc.get(), i);
    ITovAnnotManager* m = page->GetAnnotManager();
    // The first call only counts. The second fills the array, and its own result bounds the loop.
    const int32_t n = m->GetAll(nullptr, 0);
    std::vector<ITovAnnot*> all(static_cast<size_t>(n > 0 ? n : 0));
    const int32_t got = n > 0 ? m->GetAll(all.data(), n) : 0;
    Json annots = Json::array();
    for (int32_t k = 0; k < got; ++k) {
      annots.push_back(Describe(m, all[static_cast<size_t>(k)]));
      // Describe has copied everything into JSON by now, so the reference that came with the array
      // entry can be given back.
      all[static_cast<size_t>(k)]->Release();
    }
    // A page without annotations is left out of the text when no pages were named; JSON keeps it
    // with an empty array.
    if (o.pages.empty() && annots.empty() && !o.json) continue;
    pages.push_back({{"page", i + 1}, {"annotations", annots}});
  }

  if (o.json) {
    Json out = JsonDocument();
    out["file"] = o.file;
    out["pages"] = pages;
    PrintJson(out);
    return;
  }
  if (pages.empty()) std::cout << "no ink or text-markup annotations\n";
  for (const auto& p : pages) {
    std::cout << "page " << p["page"].get<int>() << ": " << p["annotations"].size() << " annotation(s)\n";
    for (const auto& a : p["annotations"]) {
      std::cout << "  " << a["type"].get<std::string>() << " " << a["id"].get<std::string>();
      if (a.contains("color")) std::cout << " color " << a["color"].dump() << " width " << a["width"].dump();
      if (a.contains("stroke_points")) std::cout << " stroke points " << a["stroke_points"].dump();
      if (a.contains("rects")) std::cout << " rects (left, top, right, bottom) " << a["rects"].dump();
      std::cout << "\n    record " << a["record"].get<std::string>() << "\n";
    }
  }
}

}  // namespace

void AddAnnotsCommand(CLI::App& app) {
  // The option parser writes into this object after the function has returned; the copy of the
  // pointer in the callback keeps it alive until the command runs.
  auto o = std::make_shared<AnnotsOptions>();
  CLI::App* cmd = AddCommand(
      app, {"annots", "List the ink, highlight, underline and strike-out annotations.",
            "For each: its kind, its 64-bit id in hex, its colour (components from 0 to 255), its\n"
            "width, the number of points of each ink stroke or the rectangles of a text mark (left,\n"
            "top, right, bottom in points), and its record in hex words (what `tovpdf save --record`\n"
            "takes). Other kinds of annotation stay in the file but are not listed. Without --pages,\n"
            "only pages that have some are listed.",
            "tovpdf annots book.pdf --pages 1-3 --json"});
  AddPdfArgument(cmd, &o->file);
  cmd->add_option("--pages,--page", o->pages, "only these pages, like 1-5,8 or 3-N (default: every page)")
      ->type_name("PAGES");
  cmd->add_flag("--all", o->all,
                "every annotation whatever its kind or program (notes, text boxes, shapes ...), with its\n"
                "rectangle, colour, opacity, flags, contents, author, /NM name and dates");
  AddJsonFlag(cmd, &o->json);
  cmd->callback([o] { RunAnnots(*o); });
}

}  // namespace cli
