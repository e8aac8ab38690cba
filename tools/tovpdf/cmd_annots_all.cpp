// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf annots --all: every annotation of the pages, whatever program made
// it, as the notebook extension lists it.
#include <tovpdf/tovpdf_notes.h>

#include <iostream>
#include <string>

#include "tovpdf/host.h"
#include "tovpdf/json_output.h"
#include "tovpdf/notebook_commands.h"

namespace cli {

namespace {

// Lists annotations of every kind through the notebook extension. Describe turns one entry of a
// page's note list into a JSON object, and RunAllAnnots gathers these by page before it prints one
// JSON document or text made from the same objects. Describe sets the same keys for each entry, so
// the text part reads them without asking whether they exist.
Json Describe(ITovNoteList* list, int32_t index) {
  // Starts zeroed, so a field that GetNote does not fill reads as 0 and not as leftover memory.
  TovNoteInfo info{};
  list->GetNote(index, &info);
  Json out;
  out["subtype"] = ToU8(list->GetNoteText(index, TOV_NOTE_FIELD_SUBTYPE));
  out["rect"] = JsonRect(info.rect.left, info.rect.top, info.rect.right, info.rect.bottom);
  Json colour = Json::array();
  // At most four components are read, whatever the count says; a count of 0 leaves the array
  // empty.
  for (int32_t k = 0; k < info.colourCount && k < 4; ++k) colour.push_back(JsonNumber(info.colour[k]));
  out["color"] = colour;
  out["opacity"] = JsonNumber(info.opacity);
  out["flags"] = info.flags;
  out["contents"] = ToU8(list->GetNoteText(index, TOV_NOTE_FIELD_CONTENTS));
  out["author"] = ToU8(list->GetNoteText(index, TOV_NOTE_FIELD_AUTHOR));
  out["name"] = ToU8(list->GetNoteText(index, TOV_NOTE_FIELD_NAME));
  out["created"] = ToU8(list->GetNoteText(index, TOV_NOTE_FIELD_CREATED));
  out["modified"] = ToU8(list->GetNoteText(index, TOV_NOTE_FIELD_MODIFIED));
  // A coreId of 0 means there is no id to show. It becomes null, which the text output tests
  // before it prints "id".
  out["id"] = info.coreId != 0 ? Json(HexId(info.coreId)) : Json(nullptr);
  return out;
}

}  // namespace

void RunAllAnnots(ITovDocument* doc, const std::string& file, const std::vector<int32_t>& wanted,
                  bool listEmpty, bool json) {
  ITovNotebook* notebook = TovGetNotebook();
  if (notebook == nullptr) Fail("the module cannot start its engine");
  Json pages = Json::array();
  for (int32_t i : wanted) {
    Ref<ITovPage> page = LoadPageOrExit(doc, i);
    ITovNoteList* list = notebook->ListNotes(page.get());
    // A missing list is an error and not an empty page; otherwise an unreadable page would be
    // reported as one without annotations.
    if (list == nullptr) Fail("the annotations of page " + std::to_string(i + 1) + " cannot be read");
    Json annots = Json::array();
    for (int32_t k = 0; k < list->GetCount(); ++k) annots.push_back(Describe(list, k));
    // The entries are already copied into JSON. The list goes before the page it was made from,
    // which is released at the end of this pass.
    list->Release();
    // Empty pages are kept when the caller asks for them or the output is JSON.
    if (!listEmpty && annots.empty() && !json) continue;
    pages.push_back({{"page", i + 1}, {"annotations", annots}});
  }
  if (json) {
    Json out = JsonDocument();
    out["file"] = file;
    out["pages"] = pages;
    PrintJson(out);
    return;
  }
  if (pages.empty()) std::cout << "no annotations\n";
  for (const auto& p : pages) {
    std::cout << "page " << p["page"].get<int>() << ": " << p["annotations"].size() << " annotation(s)\n";
    for (const auto& a : p["annotations"]) {
      std::cout << "  " << a["subtype"].get<std::string>() << " rect (left, top, right, bottom) "
                << a["rect"].dump() << " color " << a["color"].dump() << " opacity " << a["opacity"].dump();
      if (!a["id"].is_null()) std::cout << " id " << a["id"].get<std::string>();
      std::cout << "\n";
      // Empty fields are left out. dump() quotes the text and escapes line breaks, so contents of
      // several lines stay on one output line.
      for (const char* key : {"name", "author", "created", "modified", "contents"})
        if (!a[key].get<std::string>().empty()) std::cout << "    " << key << " " << a[key].dump() << "\n";
    }
  }
}

}  // namespace cli
