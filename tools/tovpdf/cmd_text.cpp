// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf text FILE [--page PAGE] [--from X,Y --to X,Y] [--quads] [--json]:
// the whole text of a page in reading order (of every page without --page),
// through the reader extension's page text; with points, the text between
// them through the page's structured text, and with --quads also the boxes of
// that selection and the number of text marks it touches.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tovpdf/commands.h"
#include "tovpdf/host.h"
#include "tovpdf/json_output.h"
#include "tovpdf/options.h"
#include "tovpdf/reader_faces.h"
#include "tovpdf/output_file.h"
#include "tovpdf/values.h"

namespace cli {

namespace {

struct TextOptions {
  std::string file;
  std::string page;
  std::string pages;
  std::string from;
  std::string to;
  bool quads = false;
  bool json = false;
};

// The page's whole text in reading order (lines end with a line feed, blocks
// with one more).
std::string PageText(ITovDocument* doc, int32_t index) {
  Ref<ITovPage> page = LoadPageOrExit(doc, index);
  Ref<ITovPageReader> reader = PageReaderOrExit(page.get());
  Ref<ITovText> text(reader->LoadText());
  if (!text) Fail("the text of page " + std::to_string(index + 1) + " cannot be read");
  return ToU8(text->GetChars());
}

// Without points: the page's whole text, or several pages' (every page
// without --page or --pages), each followed by a form feed and a line feed,
// as mutool draw -F txt writes them.
void PrintWholeText(const TextOptions& o) {
  Ref<ITovDocument> doc = OpenOrExit(o.file);
  const bool one = !o.page.empty();
  std::vector<int32_t> pages;
  if (one)
    pages.push_back(PageIndexOrExit(doc.get(), o.page, "--page"));
  else
    pages = PageListOrExit(doc.get(), o.pages, "--pages");
  Json list = Json::array();
  for (int32_t index : pages) {
    const std::string text = PageText(doc.get(), index);
    if (o.json) {
      list.push_back(Json{{"page", index + 1}, {"text", text}});
      continue;
    }
    std::fputs(text.c_str(), stdout);
    if (!one) std::fputs("\f\n", stdout);
  }
  if (o.json) {
    Json document = JsonDocument();
    document["file"] = o.file;
    document["pages"] = list;
    PrintJson(document);
  }
}

// Prints the text (and boxes) of the page between a and b, or the whole page
// when there are no points.
void PrintText(const TextOptions& o, const TovPoint* from, const TovPoint* to) {
  Ref<ITovDocument> doc = OpenOrExit(o.file);
  const int32_t index = PageIndexOrExit(doc.get(), o.page, "--page");
  Ref<ITovPage> page = LoadPageOrExit(doc.get(), index);
  Ref<ITovStructuredTextPage> text(page->CreateStructuredTextPage());
  if (!text) Fail("the text of page " + std::to_string(index + 1) + " cannot be read");

  // Without points: from the top-left to the bottom-right corner of the page.
  StextRect bounds{};
  page->GetBounds(&bounds);
  const TovPoint a = from != nullptr ? *from : TovPoint{bounds.left, bounds.top};
  const TovPoint b = to != nullptr ? *to : TovPoint{bounds.right, bounds.bottom};

  const StextRect ends{a.x, b.x, a.y, b.y};
  const int32_t length = text->CopyText(&ends, nullptr, 0);
  std::vector<tovchar_t> buffer(static_cast<size_t>(length) + 1, 0);
  text->CopyText(&ends, buffer.data(), length + 1);
  const std::string utf8 = ToU8(buffer.data());
  Json document = JsonDocument();
  document["file"] = o.file;
  document["page"] = index + 1;
  document["text"] = utf8;
  if (!o.json && !utf8.empty()) std::printf("%s\n", utf8.c_str());

  if (o.quads) {
    ITovStextQuadList* rawQuads = nullptr;
    ITovAnnotList* rawMarks = nullptr;
    if (text->SelectText(&a, &b, &rawQuads, &rawMarks, 0) == 0) {
      document["boxes"] = Json::array();
      document["marks"] = 0;
      if (!o.json)
        std::printf("no text between (%s, %s) and (%s, %s)\n", FloatText(a.x).c_str(), FloatText(a.y).c_str(),
                    FloatText(b.x).c_str(), FloatText(b.y).c_str());
    } else {
      Ref<ITovStextQuadList> quads(rawQuads);
      Ref<ITovAnnotList> marks(rawMarks);
      Json boxes = Json::array();
      if (!o.json) std::printf("%d boxes (left top right bottom, points):\n", quads->GetCount());
      for (int32_t i = 0; i < quads->GetCount(); ++i) {
        const StextRect* r = quads->GetRectPtr(i);
        boxes.push_back(JsonRect(r->left, r->top, r->right, r->bottom));
        if (!o.json) std::printf("  %.2f %.2f %.2f %.2f\n", r->left, r->top, r->right, r->bottom);
      }
      document["boxes"] = boxes;
      document["marks"] = marks->GetAnnotCount();
      if (!o.json) std::printf("text marks touched: %d\n", marks->GetAnnotCount());
    }
  }
  if (o.json) PrintJson(document);
}

void RunText(const TextOptions& o) {
  if (o.from.empty() != o.to.empty()) UsageError("give both --from and --to, or neither");
  if (!o.page.empty() && !o.pages.empty()) UsageError("give --page or --pages, not both");
  if (!o.pages.empty() && (!o.from.empty() || o.quads))
    UsageError("--from, --to and --quads take one page: give it with --page, not --pages");
  TovPoint from{}, to{};
  const bool points = !o.from.empty();
  if (points) {
    from = ParsePoint(o.from, "--from");
    to = ParsePoint(o.to, "--to");
  }
  if (!points && !o.quads) {
    PrintWholeText(o);
    return;
  }
  PrintText(o, points ? &from : nullptr, points ? &to : nullptr);
}

}  // namespace

void AddTextCommand(CLI::App& app) {
  auto o = std::make_shared<TextOptions>();
  CLI::App* cmd = AddCommand(
      app, {"text", "Print the whole text of a page (or of every page), or the text between two points.",
            "Without points: the page's text in reading order, as MuPDF orders its blocks and lines\n"
            "a line feed after every line and a blank line after every block: its contents,\n"
            "annotations and form fields. Without --page every page (--pages: those pages), each\n"
            "followed by a form feed and a line feed: what mutool draw -F txt prints for them,\n"
            "byte for byte (one page alone has no form feed). With --from and --to: the text\n"
            "selected between the two points, in points from the page's top-left corner with y\n"
            "growing downward, through the page's structured text; --quads adds the boxes of the\n"
            "selection (from corner to corner without points) and the number of highlights,\n"
            "underlines and strike-outs that it touches.",
            "tovpdf text book.pdf --page 2\n"
            "tovpdf text book.pdf > book.txt\n"
            "tovpdf text book.pdf --pages 3-5,9 > some.txt\n"
            "tovpdf text book.pdf --page 2 --from 72,130 --to 400,160 --quads"});
  AddPdfArgument(cmd, &o->file);
  AddPageOption(cmd, &o->page, "the page, from 1 (N: the last page); default every page (1 with points)");
  AddPagesOption(cmd, &o->pages, "the pages to print, like 1-5,8 or 3-N (default: every page)");
  cmd->add_option("--from", o->from, "where the selection starts: X,Y in points")->type_name("X,Y");
  cmd->add_option("--to", o->to, "where it ends: X,Y in points")->type_name("X,Y");
  cmd->add_flag("--quads", o->quads, "also print the boxes of the selection");
  AddJsonFlag(cmd, &o->json);
  cmd->callback([o] { RunText(*o); });
}

}  // namespace cli
