// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf notes FILE [--markdown | --json] [--crops FOLDER] [--zoom Z]: a
// summary of every note of a document, with the text each mark marks, by
// chapter.
#include <tovpdf/tovpdf_summary.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "tovpdf/commands.h"
#include "tovpdf/host.h"
#include "tovpdf/options.h"
#include "tovpdf/values.h"

namespace cli {

namespace {

// The markdown flag does not choose the format: it is the default, decided by json alone, and the
// flag only serves to refuse both together.
struct NotesOptions {
  std::string file;
  bool markdown = false;
  bool json = false;
  std::string crops;
  std::string zoom;
};

void RunNotes(const NotesOptions& o) {
  if (o.markdown && o.json) UsageError("give --markdown or --json, not both");
  if (!o.zoom.empty() && o.crops.empty()) UsageError("--zoom is the zoom of the crops: it needs --crops FOLDER");
  // In pixels per point, so at the default of 2 an area 100 points wide becomes 200 pixels wide.
  const float zoom = o.zoom.empty() ? 2.0f : static_cast<float>(ParseNumber(o.zoom, "--zoom", {0.25, 16}));
  struct stat folder {};
  // The folder has to exist already, as nothing here creates it. Checked before the document is
  // opened, so a mistyped path fails at once.
  if (!o.crops.empty() && (stat(o.crops.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)))
    Fail("--crops: " + o.crops + " is not a folder");
  Ref<ITovDocument> doc = OpenOrExit(o.file);
  // Needs a name of its own: options keeps a pointer into this string, which must live until
  // TovLoadNoteSummary has returned.
  const std::u16string cropFolder = ToU16(o.crops);
  // The structure's own size goes first; sizeof may name options here because it does not evaluate
  // it. A null folder stands for no crops, and zoom is passed either way.
  TovSummaryOptions options{sizeof options, 0,
                            o.crops.empty() ? nullptr : reinterpret_cast<const tovchar_t*>(cropFolder.c_str()), zoom};
  ITovNoteSummary* raw = nullptr;
  const int32_t result = TovLoadNoteSummary(doc.get(), &options, &raw);
  if (result != TOV_DONE || raw == nullptr)
    Fail("the notes of " + o.file + " cannot be read" + (o.crops.empty() ? "" : " (or a crop not written)"));
  Ref<ITovNoteSummary> summary(raw);
  const int32_t format = o.json ? TOV_SUMMARY_JSON : TOV_SUMMARY_MARKDOWN;
  // Called without a buffer, Write only tells the size in bytes; the second call fills a string of
  // exactly that size.
  const int32_t size = summary->Write(format, nullptr, 0);
  if (size < 0) Fail("the summary of " + o.file + " cannot be written");
  std::string text(static_cast<size_t>(size), '\0');
  // A different count would mean that the text does not fit the size measured, so nothing is
  // printed.
  if (summary->Write(format, text.data(), size) != size) Fail("the summary of " + o.file + " cannot be written");
  // Written by length, so a zero byte in the text would not cut it short.
  std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace

// Parsing fills the shared options after this function returns, and the callback's copy of the
// pointer keeps them alive until RunNotes reads them.
void AddNotesCommand(CLI::App& app) {
  auto o = std::make_shared<NotesOptions>();
  CLI::App* cmd = AddCommand(
      app, {"notes", "Print a summary of every note: the text each mark marks, by chapter.",
            "Every annotation but links, pop-ups and form fields, page by page: its page and label,\n"
            "the outline entry (chapter) it falls under (the last entry, in outline order, of those\n"
            "leading to the greatest page at or before the note's), kind, colour, author, dates and\n"
            "names, the text under each highlight, underline, squiggly line or strike-out (lines\n"
            "joined, hyphenated words whole), and each ink note's box. Markdown (the default) or\n"
            "JSON. --crops writes a PNG of the page around each ink note into FOLDER\n"
            "(page-P-note-K.png) and links it.",
            "tovpdf notes book.pdf > notes.md\ntovpdf notes book.pdf --json --crops crops/ --zoom 3"});
  AddPdfArgument(cmd, &o->file);
  cmd->add_flag("--markdown", o->markdown, "print Markdown (the default)");
  AddJsonFlag(cmd, &o->json);
  cmd->add_option("--crops", o->crops, "a folder to write a picture of each ink note into")->type_name("FOLDER");
  cmd->add_option("--zoom", o->zoom, "pixels per point of the crops, 0.25 to 16 (default 2)")->type_name("Z");
  cmd->callback([o] { RunNotes(*o); });
}

}  // namespace cli
