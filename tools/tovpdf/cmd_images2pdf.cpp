// tovpdf images2pdf FOLDER OUT.pdf: a PDF with one page per picture of a
// folder, through the module's TovCreatePdf export.
//
// The export reports nothing, so the command learns what happened the way
// any host can: it lists the folder itself with the export's rules (direct
// entries whose full path contains ".png", ".jpg" or ".jpeg", with case;
// oldest last write first, equal times in path order) and then opens the
// written PDF through the module to count its pages. When every listed file
// became a page, the pages are named after the files; when some could not be
// read as pictures, it says how many, not which.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "tovpdf/commands.h"
#include "tovpdf/host.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

struct Images2PdfOptions {
  std::string folder;
  std::string output;
};

struct Listed {
  std::string name;
  std::string path;
  fs::file_time_type::rep ms = 0;
};

struct FolderListing {
  std::vector<Listed> taken;         // in page order
  std::vector<std::string> ignored;  // names without a picture mark
};

bool HasPictureMark(const std::string& path) {
  return path.find(".png") != std::string::npos || path.find(".jpg") != std::string::npos ||
         path.find(".jpeg") != std::string::npos;
}

FolderListing ListFolder(const std::string& folder) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) Fail("cannot list the folder " + folder + ": " + error.message());
  FolderListing listing;
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    const std::string path = (!folder.empty() && folder.back() == '/') ? folder + name : folder + "/" + name;
    if (!HasPictureMark(path)) {
      listing.ignored.push_back(name);
      continue;
    }
    std::error_code timeError;
    const fs::file_time_type written = fs::last_write_time(path, timeError);
    const auto ms = timeError ? 0
                              : std::chrono::duration_cast<std::chrono::milliseconds>(written.time_since_epoch())
                                    .count();
    listing.taken.push_back({name, path, ms});
  }
  std::sort(listing.taken.begin(), listing.taken.end(), [](const Listed& a, const Listed& b) {
    return a.ms != b.ms ? a.ms < b.ms : a.path < b.path;
  });
  std::sort(listing.ignored.begin(), listing.ignored.end());
  return listing;
}

std::string Join(const std::vector<std::string>& names) {
  std::string s;
  for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
  return s;
}

// The page's size in points, or "" when the module does not load the page.
std::string PageSize(ITovDocument* doc, int index) {
  Ref<ITovPage> page(doc->LoadPage(index));
  if (!page) return "";
  StextRect r{};
  if (page->GetBounds(&r) != 1) return "";
  char text[64];
  std::snprintf(text, sizeof text, "%g x %g pt", r.right - r.left, r.bottom - r.top);
  return text;
}

void RunImages2Pdf(const Images2PdfOptions& o) {
  const FolderListing listing = ListFolder(o.folder);

  std::error_code error;
  const bool existed = fs::exists(o.output, error);
  const fs::file_time_type before = existed ? fs::last_write_time(o.output, error) : fs::file_time_type{};
  const std::u16string folder = ToU16(o.folder);
  const std::u16string output = ToU16(o.output);
  try {
    TovCreatePdf(reinterpret_cast<const tovchar_t*>(folder.c_str()),
                 reinterpret_cast<const tovchar_t*>(output.c_str()));
  } catch (const fs::filesystem_error& e) {
    Fail(std::string("nothing written: a file's time could not be read (") + e.what() + ")");
  }
  const bool written = fs::exists(o.output, error) &&
                       (!existed || fs::last_write_time(o.output, error) != before);
  if (!written) Fail("nothing written to " + o.output + " (does its folder exist, may it be written?)");

  // The module opens only files named .pdf and refuses documents without
  // pages; for the file it has just written the second means "no pages".
  int32_t pages = 0;
  ITovModule* module = TovGetModule();
  if (module == nullptr) Fail("the module could not start its engine");
  ITovDocument* raw = nullptr;
  const int32_t rc = module->OpenDocument(reinterpret_cast<const tovchar_t*>(output.c_str()), &raw);
  Ref<ITovDocument> doc(rc == TOV_OK ? raw : nullptr);
  const bool named = o.output.size() >= 4 && o.output.compare(o.output.size() - 4, 4, ".pdf") == 0;
  if (doc) {
    pages = doc->GetPageCount();
  } else if (!named) {
    std::cout << "wrote " << o.output << " (the module reads back only files named .pdf: pages not counted)\n";
    return;
  }

  const size_t taken = listing.taken.size();
  const bool allPages = static_cast<size_t>(pages) == taken;
  for (int32_t i = 0; i < pages; ++i) {
    // "?": with files skipped, which file a page shows is not known here.
    std::string line = "page " + std::to_string(i + 1) + ": ";
    line += allPages ? listing.taken[static_cast<size_t>(i)].name : "?";
    const std::string size = doc ? PageSize(doc.get(), i) : "";
    if (!size.empty()) line += " (" + size + ")";
    std::cout << line << "\n";
  }
  std::cout << "wrote " << o.output << ": " << pages << (pages == 1 ? " page" : " pages") << " from " << taken
            << (taken == 1 ? " picture file" : " picture files") << "\n";
  if (!allPages && static_cast<size_t>(pages) < taken)
    std::cout << "skipped " << taken - static_cast<size_t>(pages) << " of " << taken
              << " picture files: not readable as pictures (damaged, not a picture, or a folder)\n";
  if (!listing.ignored.empty())
    std::cout << "skipped " << listing.ignored.size()
              << (listing.ignored.size() == 1 ? " entry" : " entries")
              << " without \".png\", \".jpg\" or \".jpeg\" (with case) in the path: " << Join(listing.ignored)
              << "\n";
}

}  // namespace

void AddImages2PdfCommand(CLI::App& app) {
  auto o = std::make_shared<Images2PdfOptions>();
  CLI::App* cmd = app.add_subcommand(
      "images2pdf", "Write a PDF with one page per .png/.jpg/.jpeg picture of a folder, oldest first");
  cmd->add_option("FOLDER", o->folder, "Folder of pictures")->required();
  cmd->add_option("OUT", o->output, "PDF file to write")->required();
  cmd->callback([o] { RunImages2Pdf(*o); });
}

}  // namespace cli
