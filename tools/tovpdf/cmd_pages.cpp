// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf pages FILE insert --after N [--template ruled --spacing 24] |
//                   delete N | move N --to M | duplicate N [--with-notes]
// Changes the pages of a PDF through the page editor and appends the change
// to FILE (--save) or writes FILE's bytes with the change appended to a copy
// (-o COPY.pdf).
#include <tovpdf/tovpdf_pages.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "tovpdf/commands.h"
#include "tovpdf/host.h"
#include "tovpdf/options.h"
#include "tovpdf/output_file.h"
#include "tovpdf/values.h"

namespace cli {

namespace {

// Makes one change to a document's pages and stores it where the options say. RunPages first
// rejects option combinations that do not fit the action, then opens the document and checks the
// values that depend on its page count. The page editor changes the open document in memory, and a
// separate Save call writes that change to FILE or to a copy. Without --save or -o the change is
// made and reported but not kept. Page numbers count from 1 on the command line and from 0 in the
// editor's calls.
struct PagesOptions {
  std::string file;
  std::string action;
  std::string page;
  std::string after;
  std::string templateName = "blank";
  std::string spacing;
  std::string size;
  std::string to;
  bool withNotes = false;
  bool save = false;
  std::string output;
};

// Gives -1 when the file cannot be examined, which no real size can equal.
int64_t SizeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// Names match exactly, in lower case. UsageError does not return, so the function needs no value
// after the last test.
int32_t TemplateKind(const std::string& name) {
  if (name == "blank") return TOV_PAGE_BLANK;
  if (name == "ruled") return TOV_PAGE_RULED;
  if (name == "squared") return TOV_PAGE_SQUARED;
  if (name == "dotted") return TOV_PAGE_DOTTED;
  UsageError("--template: '" + name + "' is not one of blank, ruled, squared, dotted");
}

// "WxH" in points.
void ParseSize(const std::string& text, float* width, float* height) {
  // Splits at the first lower-case x: "595x842" has it at index 3, giving "595" for the width and
  // "842" for the height. Each side must lie from 1 to 14400.
  const size_t x = text.find('x');
  if (x == std::string::npos) UsageError("--size: '" + text + "' is not WIDTHxHEIGHT in points, e.g. 595x842");
  const NumberRange side{1, 14400};
  *width = static_cast<float>(ParseNumber(text.substr(0, x), "--size", side));
  *height = static_cast<float>(ParseNumber(text.substr(x + 1), "--size", side));
}

// Turns an editor result other than TOV_DONE into a message and ends the run. The cases need no
// break because Fail and UsageError do not return.
void FailFor(int32_t result, const std::string& what) {
  switch (result) {
    case TOV_E_PAGES_LOADED:
    case TOV_E_BUSY:
      Fail(what + ": the document is in use");
    case TOV_E_NOT_EDITABLE:
      Fail(what + ": the document's page tree cannot be changed safely (it does not hold the pages it counts)");
    case TOV_E_INVALIDARG:
      UsageError(what + ": not possible on this document");
    default:
      Fail(what + ": the change failed");
  }
}

void RunPages(const PagesOptions& o) {
  if (o.save && !o.output.empty()) UsageError("give --save (change FILE) or -o (write a changed copy), not both");
  if (!o.output.empty()) RequireExtension(o.output, "-o", ".pdf");
  const bool insert = o.action == "insert";
  const bool remove = o.action == "delete";
  const bool move = o.action == "move";
  const bool duplicate = o.action == "duplicate";
  if (!insert && !remove && !move && !duplicate)
    UsageError("'" + o.action + "' is not one of insert, delete, move, duplicate");
  if (insert && !o.page.empty()) UsageError("insert takes --after N, not a page");
  if (!insert && o.page.empty()) UsageError(o.action + " needs the page: tovpdf pages FILE " + o.action + " N");
  if (insert && o.after.empty()) UsageError("insert needs --after N (0: before the first page)");
  // templateName is never empty by default, so "blank" stands for an option that was not given.
  if (!insert && (!o.after.empty() || o.templateName != "blank" || !o.spacing.empty() || !o.size.empty()))
    UsageError("--after, --template, --spacing and --size go with insert only");
  // True when exactly one of the two holds: a move without --to, or --to with another action. The
  // inner choice then picks the message for the case at hand.
  if (move != !o.to.empty()) UsageError(move ? "move needs --to M" : "--to goes with move only");
  if (o.withNotes && !duplicate) UsageError("--with-notes goes with duplicate only");

  std::unique_ptr<OutputFile> copy;
  if (!o.output.empty()) copy = std::make_unique<OutputFile>(o.output, ".pdf", true);
  Ref<ITovDocument> doc = OpenOrExit(o.file);
  Ref<ITovPageEditor> editor(TovGetPageEditor(doc.get()));
  if (!editor) Fail("the pages of " + o.file + " cannot be changed");
  const int32_t count = doc->GetPageCount();

  std::string done;
  // Starts as a failure, so only a result from the editor can get past the check after the
  // branches.
  int32_t result = TOV_FAILED;
  if (insert) {
    // Parsed only now because the upper limit is the document's page count; --after equal to that
    // count puts the new page at the end.
    const int32_t after = static_cast<int32_t>(ParseWholeNumber(o.after, "--after", {0, static_cast<double>(count)}));
    // Zero spacing, width and height mean "not given": the editor then uses the defaults the help
    // names, 24 points and the size of the page before.
    TovPageTemplate t{TemplateKind(o.templateName), 0.0f, 0.0f, 0.0f};
    if (!o.spacing.empty()) t.spacing = static_cast<float>(ParseNumber(o.spacing, "--spacing", {4, 288}));
    if (!o.size.empty()) ParseSize(o.size, &t.width, &t.height);
    // The editor takes the 0-based index of the page to insert after. --after 12 becomes 11 and
    // the new page is page 13; --after 0 becomes -1, before the first page.
    result = editor->InsertPage(after - 1, &t);
    done = "inserted a " + o.templateName + " page as page " + std::to_string(after + 1);
  } else {
    const int32_t index = PageIndexOrExit(doc.get(), o.page, o.action);
    if (remove) {
      // Deleting the only page would leave a document with no pages.
      if (count < 2) UsageError("delete: the document's only page cannot go");
      result = editor->DeletePage(index);
      done = "deleted page " + std::to_string(index + 1);
    } else if (move) {
      const int32_t to = PageIndexOrExit(doc.get(), o.to, "--to");
      result = editor->MovePage(index, to);
      done = "moved page " + std::to_string(index + 1) + " to page " + std::to_string(to + 1);
    } else {
      result = editor->DuplicatePage(index, o.withNotes ? static_cast<uint32_t>(TOV_DUPLICATE_ANNOTATIONS) : 0u);
      // The copy follows its original: page 3 has index 2, so its duplicate is reported as page 4.
      done = "duplicated page " + std::to_string(index + 1) + (o.withNotes ? " with its notes" : "") +
             " as page " + std::to_string(index + 2);
    }
  }
  if (result != TOV_DONE) FailFor(result, o.action);

  std::string saved;
  if (copy) {
    {
      // The copy needs FILE's bytes first, because Save appends the change to them. The inner
      // block closes both streams, and so flushes the output, before Save opens the same path.
      std::ifstream in(o.file, std::ios::binary);
      std::ofstream out(copy->path(), std::ios::binary | std::ios::trunc);
      if (!in || !(out << in.rdbuf())) Fail("cannot copy " + o.file + " for the changed PDF");
    }
    const std::u16string path = ToU16(copy->path());
    // Save reports success as 1, unlike the editor's calls, which are compared with TOV_DONE.
    if (doc->Save(reinterpret_cast<const tovchar_t*>(path.c_str())) != 1)
      Fail("the change could not be saved: nothing written");
    saved = "wrote " + copy->Name() + ": " + o.file + " with the change appended";
  } else if (o.save) {
    // An incremental update only makes a file longer, so comparing the sizes before and after
    // shows whether anything was written.
    const int64_t before = SizeOf(o.file);
    if (doc->Save(nullptr) != 1) Fail("the change could not be saved to " + o.file);
    saved = SizeOf(o.file) > before ? "saved the change to " + o.file : "nothing changed: " + o.file + " was not written";
  } else {
    saved = "not saved: --save appends the change to FILE, -o COPY.pdf writes a changed copy";
  }
  // Comes last, so that a failed copy or save ends the run before the output is committed.
  if (copy) copy->Commit();
  std::FILE* report = MessageStream();
  // The page count is asked again here, after the change: inserting into a document of 10 pages
  // reports 11.
  std::fprintf(report, "%s: the document has %d pages\n%s\n", done.c_str(), doc->GetPageCount(), saved.c_str());
}

}  // namespace

void AddPagesCommand(CLI::App& app) {
  auto o = std::make_shared<PagesOptions>();
  CLI::App* cmd = AddCommand(
      app, {"pages", "Insert a page to write on, or delete, move or duplicate a page.",
            "ACTION is one of:\n"
            "  insert --after N   a new page after page N (0: before the first page), blank or\n"
            "                     with --template ruled, squared or dotted lines --spacing points\n"
            "                     apart (default 24), as large as the page before it or --size WxH\n"
            "  delete N           delete page N\n"
            "  move N --to M      move page N so that it becomes page M\n"
            "  duplicate N        a copy of page N after it (--with-notes: with its annotations)\n"
            "Pages count from 1; N alone means the last page. Outline entries, links, page labels\n"
            "and annotations stay with their pages. The change is kept only with --save or -o.",
            "tovpdf pages book.pdf insert --after 12 --template ruled --spacing 24 --save\n"
            "tovpdf pages book.pdf move 3 --to 1 -o reordered.pdf"});
  AddPdfArgument(cmd, &o->file);
  cmd->add_option("ACTION", o->action, "insert, delete, move or duplicate")->required()->type_name("ACTION");
  cmd->add_option("PAGE", o->page, "the page to delete, move or duplicate, from 1 (N: the last page)")
      ->type_name("PAGE");
  cmd->add_option("--after", o->after, "insert: the page the new page follows (0: before the first)")
      ->type_name("N");
  cmd->add_option("--template", o->templateName, "insert: blank (default), ruled, squared or dotted")
      ->type_name("KIND");
  cmd->add_option("--spacing", o->spacing, "insert: points between the lines or dots, 4 to 288 (default 24)")
      ->type_name("POINTS");
  cmd->add_option("--size", o->size, "insert: the page's size in points, e.g. 595x842 (default: the page before)")
      ->type_name("WxH");
  cmd->add_option("--to", o->to, "move: the page's new number")->type_name("M");
  cmd->add_flag("--with-notes", o->withNotes, "duplicate: copy the page's annotations too");
  cmd->add_flag("--save", o->save, "append the change to FILE itself, as an incremental update");
  AddOutputOption(cmd, &o->output,
                  "write the changed PDF here (FILE's bytes with the change appended), leaving FILE "
                  "alone; the name ends in .pdf");
  // Holds a share of the options, which must outlive this function: parsing fills them later, and
  // RunPages then reads them.
  cmd->callback([o] { RunPages(*o); });
}

}  // namespace cli
