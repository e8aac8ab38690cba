// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf info FILE [--pages PAGES] [--boxes] [--json]: what pdfinfo tells of
// a file, as the module sees it: metadata, dates, format, encryption and
// permissions, page count, each page's size, rotation and boxes.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tovpdf/commands.h"
#include "tovpdf/host.h"
#include "tovpdf/json_output.h"
#include "tovpdf/options.h"
#include "tovpdf/output_file.h"
#include "tovpdf/pdf_date.h"

namespace cli {

namespace {

struct InfoOptions {
  std::string file;
  std::string pages;
  bool pagesGiven = false;  // --pages, with or without a list
  bool boxes = false;
  bool json = false;
};

// The permissions as pdfinfo names them, then the rest of the flags.
const struct {
  int32_t bit;
  const char* name;
} kPermissions[] = {
    {TOV_PERMISSION_PRINT, "print"},
    {TOV_PERMISSION_COPY, "copy"},
    {TOV_PERMISSION_CHANGE, "change"},
    {TOV_PERMISSION_ANNOTATE, "addNotes"},
    {TOV_PERMISSION_FILL_FORMS, "fillForms"},
    {TOV_PERMISSION_ACCESSIBILITY, "accessibility"},
    {TOV_PERMISSION_ASSEMBLE, "assemble"},
    {TOV_PERMISSION_PRINT_HIGH_QUALITY, "printHighQuality"},
};

const char* const kBoxNames[] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};

Json BoxJson(const float b[4]) { return JsonRect(b[0], b[1], b[2], b[3]); }

std::string Metadata(ITovDocument* doc, const std::string& key) {
  std::vector<char> buffer(4096);
  const int32_t n = doc->GetMetadata(key.c_str(), buffer.data(), static_cast<int32_t>(buffer.size()));
  if (n <= 0) return std::string();
  if (static_cast<size_t>(n) > buffer.size()) {
    // The engine tells the size it needs (terminator included).
    buffer.resize(static_cast<size_t>(n));
    doc->GetMetadata(key.c_str(), buffer.data(), static_cast<int32_t>(buffer.size()));
  }
  buffer.back() = '\0';
  return std::string(buffer.data());
}

const char* const kInfoKeys[] = {"Title", "Subject", "Keywords", "Author", "Creator", "Producer"};
const char* const kDateKeys[] = {"CreationDate", "ModDate"};

void RunInfo(const InfoOptions& o) {
  Ref<ITovDocument> doc = OpenOrExit(o.file);
  const int32_t count = doc->GetPageCount();
  // As pdfinfo: the first page's size, unless pages are asked for (--pages
  // alone: every page). JSON, read by programs, has every page.
  std::vector<int32_t> wanted = PageListOrExit(doc.get(), o.pages, "--pages");
  const bool summary = !o.pagesGiven && !o.json;
  if (summary) wanted.resize(1);

  Json out = JsonDocument();
  out["file"] = o.file;
  out["format"] = Metadata(doc.get(), "format");
  const std::string encryption = Metadata(doc.get(), "encryption");
  const bool encrypted = !encryption.empty() && encryption != "None";
  out["encrypted"] = encrypted;
  out["encryption"] = encrypted ? encryption : "";
  const int32_t permissions = TovGetDocumentPermissions(doc.get());
  Json permitted = Json::object();
  for (const auto& p : kPermissions) permitted[p.name] = permissions >= 0 && (permissions & p.bit) != 0;
  out["permissions"] = permitted;
  out["pages"] = count;
  Json info = Json::object();
  for (const char* key : kInfoKeys) info[key] = Metadata(doc.get(), std::string("info:") + key);
  for (const char* key : kDateKeys) {
    const std::string raw = Metadata(doc.get(), std::string("info:") + key);
    info[key] = PdfDateToIso(raw);
  }
  out["info"] = info;
  Json sizes = Json::array();
  // From the page objects alone (no page is loaded, so a book of a
  // thousand pages takes as long as pdfinfo): the crop box's size as the
  // file gives it, before the rotation, which comes beside it, as pdfinfo
  // gives them.
  for (int32_t i : wanted) {
    Json entry = {{"page", i + 1}};
    TovPageBoxes boxes{};
    if (TovGetPageBoxes(doc.get(), i, &boxes) == 1) {
      entry["width"] = JsonNumber(boxes.cropBox[2] - boxes.cropBox[0]);
      entry["height"] = JsonNumber(boxes.cropBox[3] - boxes.cropBox[1]);
      entry["rotation"] = boxes.rotation;
      const float* all[] = {boxes.mediaBox, boxes.cropBox, boxes.bleedBox, boxes.trimBox, boxes.artBox};
      Json b = Json::object();
      for (size_t k = 0; k < 5; ++k) b[kBoxNames[k]] = BoxJson(all[k]);
      entry["boxes"] = b;
    } else {
      entry["error"] = "the page object cannot be read";
    }
    sizes.push_back(entry);
  }
  out["page_sizes"] = sizes;

  if (o.json) {
    PrintJson(out);
    return;
  }
  auto line = [](const std::string& label, const std::string& value) {
    std::string l = label + ":";
    l.resize(16, ' ');
    std::printf("%s%s\n", l.c_str(), value.c_str());
  };
  line("File", o.file);
  for (const char* key : kInfoKeys) line(key, info[key].get<std::string>());
  for (const char* key : kDateKeys) line(key, info[key].get<std::string>());
  line("Format", out["format"].get<std::string>());
  std::string allowed;
  for (const auto& p : kPermissions)
    allowed += std::string(allowed.empty() ? "" : " ") + p.name + (permitted[p.name].get<bool>() ? ":yes" : ":no");
  line("Encrypted", encrypted ? "yes (" + encryption + "; " + allowed + ")" : "no");
  line("Pages", std::to_string(count));
  for (const Json& s : sizes) {
    const std::string label = summary ? "Page size" : "Page " + std::to_string(s["page"].get<int>());
    if (s.contains("error")) {
      line(label, s["error"].get<std::string>());
      continue;
    }
    std::string text = s["width"].dump() + " x " + s["height"].dump() + " pts";
    text += ", rotated " + s["rotation"].dump();
    line(label, text);
    if (!o.boxes || !s.contains("boxes")) continue;
    for (const char* name : kBoxNames) {
      std::string values;
      for (const Json& v : s["boxes"][name]) values += (values.empty() ? "" : " ") + v.dump();
      line(std::string("  ") + name, values);
    }
  }
}

}  // namespace

void AddInfoCommand(CLI::App& app) {
  auto o = std::make_shared<InfoOptions>();
  CLI::App* cmd = AddCommand(
      app, {"info", "Show a PDF's metadata, dates, encryption and permissions, and each page's size, rotation and boxes.",
            "The document information (title, subject, keywords, author, creator, producer), its\n"
            "creation and change dates (ISO 8601), the PDF version, whether the file is encrypted\n"
            "and how and what it permits, the number of pages, and the first page's size in points\n"
            "(1/72 inch) and its rotation, as pdfinfo gives them: the crop box before the page is\n"
            "turned. --pages gives the size of every page instead (--pages 1-3: of those pages; JSON\n"
            "always has every page). --boxes adds each page's boxes as the file gives them (x0 y0\n"
            "x1 y1 from the bottom-left corner, y upward, as pdfinfo -box). No page is loaded.",
            "tovpdf info book.pdf\n"
            "tovpdf info book.pdf --pages\n"
            "tovpdf info book.pdf --pages 1-3 --boxes\n"
            "tovpdf info book.pdf --json"});
  AddPdfArgument(cmd, &o->file);
  // "--pages" alone: every page (put it after FILE).
  CLI::Option* pages =
      AddPagesOption(cmd, &o->pages, "the pages to describe, like 1-5,8 or 3-N; alone: every page (default: the first)")
          ->expected(0, 1);
  cmd->add_flag("--boxes", o->boxes, "also print each page's media, crop, bleed, trim and art boxes");
  AddJsonFlag(cmd, &o->json);
  cmd->callback([o, pages] {
    o->pagesGiven = pages->count() > 0;
    RunInfo(*o);
  });
}

}  // namespace cli
