// SPDX-License-Identifier: AGPL-3.0-or-later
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
#include "tovpdf/engine_messages.h"
#include "tovpdf/host.h"
#include "tovpdf/options.h"
#include "tovpdf/output_file.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

struct Images2PdfOptions {
  std::string folder;
  std::string output;  // OUT
  std::string dashO;   // -o OUT: the same, as every command names its output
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

void RunImages2Pdf(Images2PdfOptions o) {
  if (!o.output.empty() && !o.dashO.empty()) UsageError("give the PDF to write once: OUT or -o OUT");
  if (o.output.empty()) o.output = o.dashO;
  if (o.output.empty()) UsageError("name the PDF to write: OUT or -o OUT");
  RequireExtension(o.output, "OUT", ".pdf");
  std::error_code error;
  if (!fs::exists(o.folder, error)) Fail(o.folder + ": no such folder");
  if (!fs::is_directory(o.folder, error)) Fail(o.folder + " is not a folder");
  const FolderListing listing = ListFolder(o.folder);
  if (listing.taken.empty())
    Fail("no picture in " + o.folder + " (no name with \".png\", \".jpg\" or \".jpeg\", with case): " +
         "nothing written");

  // The export writes its file whole or not at all; it goes under a
  // temporary name that ends in .pdf, so that the module can read it back.
  OutputFile out(o.output, ".pdf", true);
  SetMessageSource(o.folder);
  const std::u16string folder = ToU16(o.folder);
  const std::u16string output = ToU16(out.path());
  try {
    TovCreatePdf(reinterpret_cast<const tovchar_t*>(folder.c_str()),
                 reinterpret_cast<const tovchar_t*>(output.c_str()));
  } catch (const fs::filesystem_error& e) {
    Fail(std::string("nothing written: a file's time could not be read (") + e.what() + ")");
  }

  // The module refuses documents without pages: for the file it has just
  // written that means that no picture could be read.
  ITovDocument* raw = nullptr;
  const int32_t rc = TovOpenDocumentWithReason(reinterpret_cast<const tovchar_t*>(output.c_str()), &raw);
  Ref<ITovDocument> doc(rc == TOV_OK ? raw : nullptr);
  const size_t taken = listing.taken.size();
  if (!doc)
    Fail("none of the " + std::to_string(taken) + (taken == 1 ? " picture file" : " picture files") + " in " +
         o.folder + " could be read as a picture: nothing written");
  const int32_t pages = doc->GetPageCount();

  std::FILE* report = MessageStream();
  const bool allPages = static_cast<size_t>(pages) == taken;
  for (int32_t i = 0; i < pages; ++i) {
    // "?": with files skipped, which file a page shows is not known here.
    std::string line = "page " + std::to_string(i + 1) + ": ";
    line += allPages ? listing.taken[static_cast<size_t>(i)].name : "?";
    const std::string size = PageSize(doc.get(), i);
    if (!size.empty()) line += " (" + size + ")";
    std::fprintf(report, "%s\n", line.c_str());
  }
  doc.reset();
  out.Commit();
  std::fprintf(report, "wrote %s: %d %s from %zu %s\n", out.Name().c_str(), pages, pages == 1 ? "page" : "pages",
               taken, taken == 1 ? "picture file" : "picture files");
  if (!allPages && static_cast<size_t>(pages) < taken)
    std::fprintf(report, "skipped %zu of %zu picture files: not readable as pictures (damaged, not a picture, or a folder)\n",
                 taken - static_cast<size_t>(pages), taken);
  if (!listing.ignored.empty())
    std::fprintf(report, "skipped %zu %s without \".png\", \".jpg\" or \".jpeg\" (with case) in the path: %s\n",
                 listing.ignored.size(), listing.ignored.size() == 1 ? "entry" : "entries",
                 Join(listing.ignored).c_str());
}

}  // namespace

void AddImages2PdfCommand(CLI::App& app) {
  auto o = std::make_shared<Images2PdfOptions>();
  CLI::App* cmd = AddCommand(
      app, {"images2pdf", "Make a PDF with one page per picture of a folder, oldest picture first.",
            "Takes the folder's PNG and JPEG files (names with \".png\", \".jpg\" or \".jpeg\", in\n"
            "lower case) in the order they were last written, oldest first; each page is as large as\n"
            "its picture, one pixel to one point. JPEGs and plain PNGs go into the PDF as they are.\n"
            "Prints a line per page and what it skipped. A folder without a picture that can be read\n"
            "writes nothing and fails.",
            "tovpdf images2pdf scans/ scans.pdf\ntovpdf images2pdf scans/ -o - > scans.pdf"});
  cmd->add_option("FOLDER", o->folder, "the folder of pictures")->required()->type_name("");
  cmd->add_option("OUT", o->output, "the PDF file to write (its name ends in .pdf; - for standard output)")
      ->type_name("");
  AddOutputOption(cmd, &o->dashO, "the same as OUT");
  cmd->callback([o] { RunImages2Pdf(*o); });
}

}  // namespace cli
