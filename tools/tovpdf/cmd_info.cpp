// tovpdf info FILE [--pages PAGES] [--json]: what pdfinfo tells of a file,
// as the module sees it: metadata, dates, format, encryption, page count and
// each page's size.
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
  bool json = false;
};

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
  const std::vector<int32_t> wanted = PageListOrExit(doc.get(), o.pages, "--pages");

  Json out = JsonDocument();
  out["file"] = o.file;
  out["format"] = Metadata(doc.get(), "format");
  const std::string encryption = Metadata(doc.get(), "encryption");
  const bool encrypted = !encryption.empty() && encryption != "None";
  out["encrypted"] = encrypted;
  out["encryption"] = encrypted ? encryption : "";
  out["pages"] = count;
  Json info = Json::object();
  for (const char* key : kInfoKeys) info[key] = Metadata(doc.get(), std::string("info:") + key);
  for (const char* key : kDateKeys) {
    const std::string raw = Metadata(doc.get(), std::string("info:") + key);
    info[key] = PdfDateToIso(raw);
  }
  out["info"] = info;
  Json sizes = Json::array();
  for (int32_t i : wanted) {
    Ref<ITovPage> page(doc->LoadPage(i));
    Json entry = {{"page", i + 1}};
    if (page) {
      StextRect r{};
      page->GetBounds(&r);
      entry["width"] = JsonNumber(r.right - r.left);
      entry["height"] = JsonNumber(r.bottom - r.top);
    } else {
      entry["error"] = "the page cannot be loaded";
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
  line("Encrypted", encrypted ? "yes (" + encryption + ")" : "no");
  line("Pages", std::to_string(count));
  for (const Json& s : sizes) {
    const std::string label = "Page " + std::to_string(s["page"].get<int>());
    if (s.contains("error")) {
      line(label, s["error"].get<std::string>());
      continue;
    }
    line(label, s["width"].dump() + " x " + s["height"].dump() + " pt");
  }
}

}  // namespace

void AddInfoCommand(CLI::App& app) {
  auto o = std::make_shared<InfoOptions>();
  CLI::App* cmd = AddCommand(
      app, {"info", "Show a PDF's metadata, dates, encryption, page count and page sizes.",
            "The document information (title, subject, keywords, author, creator, producer), its\n"
            "creation and change dates (ISO 8601), the PDF version, whether the file is encrypted\n"
            "and how, the number of pages, and each page's size in points (1/72 inch) as the module\n"
            "draws it.",
            "tovpdf info book.pdf\n"
            "tovpdf info book.pdf --pages 1-3 --json"});
  AddPdfArgument(cmd, &o->file);
  AddPagesOption(cmd, &o->pages, "the pages to describe, like 1-5,8 or 3-N (default: every page)");
  AddJsonFlag(cmd, &o->json);
  cmd->callback([o] { RunInfo(*o); });
}

}  // namespace cli
