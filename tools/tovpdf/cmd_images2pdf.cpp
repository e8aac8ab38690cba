// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf images2pdf INPUT... [-o OUT.pdf] [--order name|time] [--dpi]: a PDF
// with one page per picture, through the module's TovCreatePdfFromFiles
// export. Each INPUT is a picture file, taken where it stands in the list,
// or a folder, whose pictures (names ending in .png, .jpg or .jpeg, in any
// case) come in its place, oldest first or by name.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "tovpdf/commands.h"
#include "tovpdf/engine_messages.h"
#include "tovpdf/host.h"
#include "tovpdf/options.h"
#include "tovpdf/output_file.h"
#include "tovpdf/values.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

// Makes a PDF with one page for each picture that can be read. RunImages2Pdf settles the output
// name, ListInputs expands folders into one flat list, the module writes the PDF under a temporary
// name, and the result is reopened for its page sizes before it is committed. A picture's index in
// that list ties the steps together: the paths given to the module, the page numbers it returns
// and the names in messages all use it. Unsuitable folder entries are skipped and reported, but an
// input that does not exist ends the run before an output is created.
struct Images2PdfOptions {
  std::vector<std::string> inputs;  // INPUT..., and OUT last when -o is not given
  std::string output;               // -o OUT
  std::string order = "time";
  bool dpi = false;
};

// Sorting happens within one folder, so ms stays 0 for a picture named directly. It counts from
// the file clock's own epoch, so it is good for comparing and not for showing as a date.
struct Picture {
  std::string path;  // as given, or the folder joined with the entry's name
  std::string name;  // for messages: the path as given, or folder/entry
  int64_t ms = 0;    // last write, for --order time
};

struct Listing {
  std::vector<Picture> pictures;     // in page order
  std::vector<std::string> skipped;  // entries of folders that are no picture files, with why
};

// The extension must be given in lower case, because only the name is folded. The name must be
// longer than the extension: "a.PNG" matches ".png", a file called just ".png" does not.
bool EndsInAnyCase(const std::string& name, const std::string& ext) {
  if (name.size() <= ext.size()) return false;
  // The cast matters for bytes above 127, as in UTF-8 names: tolower is undefined for negative
  // values other than EOF.
  for (size_t i = 0; i < ext.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[name.size() - ext.size() + i])) != ext[i]) return false;
  return true;
}

bool HasPictureName(const std::string& name) {
  return EndsInAnyCase(name, ".png") || EndsInAnyCase(name, ".jpg") || EndsInAnyCase(name, ".jpeg");
}

// Avoids a doubled slash: "scans" and "scans/" both give "scans/a.png".
std::string Join(const std::string& folder, const std::string& name) {
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Why a path that fs::status answered with error is of no use: a link
// round in a circle, a place the system may not look into, or nothing.
std::string WhyUnusable(const std::error_code& error) {
  if (error == std::errc::too_many_symbolic_link_levels) return "links that lead round in a circle";
  if (error == std::errc::permission_denied) return "cannot be looked at: " + error.message();
  return "a link to nothing";
}

// The pictures of a folder's direct entries, in the order asked for.
void ListFolder(const std::string& folder, const std::string& order, Listing* listing) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) Fail("cannot list the folder " + folder + ": " + error.message());
  std::vector<Picture> found;
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string entry = it->path().filename().string();
    const std::string path = Join(folder, entry);
    if (!HasPictureName(entry)) {
      listing->skipped.push_back(path + " (not a .png, .jpg or .jpeg name)");
      continue;
    }
    // A pipe would block the run, a link to nothing cannot be read.
    std::error_code statError;
    const fs::file_status st = fs::status(path, statError);
    if (statError || !fs::is_regular_file(st)) {
      listing->skipped.push_back(path + (fs::is_directory(st) ? " (a folder)"
                                         : statError  ? " (" + WhyUnusable(statError) + ")"
                                                      : " (not a regular file)"));
      continue;
    }
    Picture p{path, path, 0};
    const fs::file_time_type written = fs::last_write_time(path, statError);
    if (!statError)
      p.ms = std::chrono::duration_cast<std::chrono::milliseconds>(written.time_since_epoch()).count();
    found.push_back(std::move(p));
  }
  std::sort(listing->skipped.begin(), listing->skipped.end());
  if (found.empty())
    Fail("no picture in " + folder + " (no name ending in .png, .jpg or .jpeg, in any case): nothing written");
  std::sort(found.begin(), found.end(), [&order](const Picture& a, const Picture& b) {
    if (order == "time" && a.ms != b.ms) return a.ms < b.ms;
    return a.path < b.path;
  });
  for (Picture& p : found) listing->pictures.push_back(std::move(p));
}

Listing ListInputs(const std::vector<std::string>& inputs, const std::string& order) {
  Listing listing;
  for (const std::string& input : inputs) {
    std::error_code error;
    const fs::file_status st = fs::status(input, error);
    if (error && error != std::errc::no_such_file_or_directory) Fail(input + ": " + WhyUnusable(error));
    if (error || !fs::exists(st)) Fail(input + ": no such folder or file");
    if (fs::is_directory(st)) {
      ListFolder(input, order, &listing);
    } else if (fs::is_regular_file(st)) {
      listing.pictures.push_back({input, input, 0});
    } else {
      Fail(input + " is neither a picture file nor a folder");
    }
  }
  return listing;
}

// The page's size in points, from its media box (no page is loaded).
std::string PageSize(ITovDocument* doc, int32_t index) {
  TovPageBoxes boxes{};
  // An empty string tells the caller to leave the size out of the page's line.
  if (TovGetPageBoxes(doc, index, &boxes) != 1) return "";
  // Sizes are differences between opposite corners, since a media box need not start at 0: corners
  // 10, 10 and 622, 802 give 612 by 792.
  return PlainNumber(boxes.mediaBox[2] - boxes.mediaBox[0]) + " x " +
         PlainNumber(boxes.mediaBox[3] - boxes.mediaBox[1]) + " pt";
}

// Takes the options by value, because the output name may be moved out of the inputs below.
void RunImages2Pdf(Images2PdfOptions o) {
  if (o.order != "time" && o.order != "name") UsageError("--order takes name or time, not '" + o.order + "'");
  if (o.output.empty()) {
    // Without -o the last input is the output, so at least one picture or folder must stand before
    // it.
    if (o.inputs.size() < 2) UsageError("name the PDF to write: -o OUT.pdf (or OUT.pdf after the pictures)");
    o.output = o.inputs.back();
    // Taken off the list so that the PDF to be written is not looked up as an input.
    o.inputs.pop_back();
  }
  RequireExtension(o.output, "the PDF to write (OUT)", ".pdf");
  // Listed before the OutputFile is made, so a bad input fails with no temporary file created.
  const Listing listing = ListInputs(o.inputs, o.order);

  // The export writes its file whole or not at all; it goes under a
  // temporary name that ends in .pdf, so that the module can read it back.
  OutputFile out(o.output, ".pdf", true);
  SetMessageSource(o.inputs.size() == 1 ? o.inputs[0] : std::string());
  std::vector<std::u16string> wide;
  for (const Picture& p : listing.pictures) wide.push_back(ToU16(p.path));
  // These pointers lead into the strings of wide, so they are taken only once it is complete:
  // growth may move the strings, and short ones carry their characters with them.
  std::vector<const tovchar_t*> files;
  for (const std::u16string& w : wide) files.push_back(reinterpret_cast<const tovchar_t*>(w.c_str()));
  // One slot per picture for its page number from 1; a slot still 0 after the call means the
  // picture got no page.
  std::vector<int32_t> pageOf(files.size(), 0);
  const std::u16string output = ToU16(out.path());
  const int32_t pages = TovCreatePdfFromFiles(files.data(), static_cast<int32_t>(files.size()),
                                              reinterpret_cast<const tovchar_t*>(output.c_str()),
                                              o.dpi ? uint32_t{TOV_PICTURES_AT_RESOLUTION} : 0u, pageOf.data());
  const size_t taken = listing.pictures.size();
  std::vector<std::string> unreadable;
  for (size_t i = 0; i < taken; ++i)
    if (pageOf[i] == 0) unreadable.push_back(listing.pictures[i].name);
  auto names = [](const std::vector<std::string>& list) {
    std::string s;
    for (const auto& n : list) s += (s.empty() ? "" : ", ") + n;
    return s;
  };
  // The two codes with a message of their own are tested before the general check for negative
  // results, which would otherwise catch them.
  if (pages == TOV_E_DISK_FULL) Fail("cannot write " + out.Name() + ": the disk is full; nothing written");
  if (pages == TOV_E_OUT_OF_MEMORY) Fail("not memory enough for the pictures: nothing written");
  if (pages < 0) Fail("cannot write " + out.Name() + ": nothing written");
  // No page at all means that no picture could be read, so the message names them all. If some
  // were read, the run goes on and the rest are reported as skipped.
  if (pages == 0)
    Fail("none of the " + std::to_string(taken) + (taken == 1 ? " picture file" : " picture files") +
         " could be read as a picture: nothing written (" + names(unreadable) + ")");

  // Reopened just to report page sizes. If that fails, doc stays empty and the page lines are
  // printed without a size.
  ITovDocument* raw = nullptr;
  const int32_t rc = TovOpenDocumentWithReason(reinterpret_cast<const tovchar_t*>(output.c_str()), &raw);
  Ref<ITovDocument> doc(rc == TOV_OK ? raw : nullptr);
  std::FILE* report = MessageStream();
  for (size_t i = 0; i < taken; ++i) {
    const Picture& p = listing.pictures[i];
    // With three pictures and a damaged second one, pageOf is {1, 0, 2}: the lines read page 1,
    // skipped, page 2.
    if (pageOf[i] == 0) {
      std::fprintf(report, "skipped %s: not readable as a picture (damaged, or not a PNG or JPEG)\n", p.name.c_str());
      continue;
    }
    // pageOf counts from 1 and PageSize from 0, hence the subtraction.
    const std::string size = doc ? PageSize(doc.get(), pageOf[i] - 1) : "";
    std::fprintf(report, "page %d: %s%s\n", pageOf[i], p.name.c_str(), size.empty() ? "" : (" (" + size + ")").c_str());
  }
  // Lets go of the temporary file before Commit puts it in place under its final name.
  doc.reset();
  out.Commit();
  std::fprintf(report, "wrote %s: %d %s from %zu %s\n", out.Name().c_str(), pages, pages == 1 ? "page" : "pages",
               taken, taken == 1 ? "picture file" : "picture files");
  if (!listing.skipped.empty())
    std::fprintf(report, "skipped %zu %s of the folder: %s\n", listing.skipped.size(),
                 listing.skipped.size() == 1 ? "entry" : "entries", names(listing.skipped).c_str());
}

}  // namespace

void AddImages2PdfCommand(CLI::App& app) {
  // Parsing fills this object after the function has returned, and the callback's copy of the
  // pointer keeps it alive. RunImages2Pdf then works on its own copy of the options.
  auto o = std::make_shared<Images2PdfOptions>();
  CLI::App* cmd = AddCommand(
      app, {"images2pdf", "Make a PDF with one page per picture of a folder or of a list of files.",
            "Each INPUT is a picture file, which becomes a page where it stands in the list, or a\n"
            "folder, whose PNG and JPEG files (names ending in .png, .jpg or .jpeg, in any case)\n"
            "come in its place, oldest first (--order time) or by name (--order name). Each page is\n"
            "as large as its picture, one pixel to one point, or with --dpi as large as the picture\n"
            "printed at its own resolution (96 dpi when it records none), as img2pdf makes them.\n"
            "JPEGs and plain PNGs go into the PDF as they are. Prints a line per page and names\n"
            "every file it skipped. When no picture can be read, nothing is written and it fails.",
            "tovpdf images2pdf scans/ scans.pdf\n"
            "tovpdf images2pdf IMG_0001.JPG IMG_0002.JPG cover.png -o album.pdf\n"
            "tovpdf images2pdf scans/ --order name --dpi -o scans.pdf\n"
            "tovpdf images2pdf scans/ -o - > scans.pdf"});
  cmd->add_option("INPUT", o->inputs,
                  "picture files and folders of pictures, in page order; then OUT.pdf unless -o gives it")
      ->required()
      ->type_name("");
  AddOutputOption(cmd, &o->output, "the PDF file to write (its name ends in .pdf)");
  cmd->add_option("--order", o->order, "the order of a folder's pictures: time (oldest first, the default) or name")
      ->type_name("ORDER");
  cmd->add_flag("--dpi", o->dpi, "size each page by its picture's own resolution (else 96 dpi), as img2pdf");
  cmd->callback([o] { RunImages2Pdf(*o); });
}

}  // namespace cli
