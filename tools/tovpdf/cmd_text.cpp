// tovpdf text FILE [--page PAGE] [--from X,Y --to X,Y] [--quads]: the text
// between two points of a page (the whole page without points), through the
// page's structured text, printed as UTF-8; with --quads also the boxes of
// the selection and the number of text marks it touches.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tovpdf/commands.h"
#include "tovpdf/host.h"
#include "tovpdf/json_output.h"
#include "tovpdf/options.h"
#include "tovpdf/output_file.h"
#include "tovpdf/values.h"

namespace cli {

namespace {

struct TextOptions {
  std::string file;
  std::string page;
  std::string from;
  std::string to;
  bool quads = false;
};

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
  if (!utf8.empty()) std::printf("%s\n", utf8.c_str());

  if (!o.quads) return;
  ITovStextQuadList* rawQuads = nullptr;
  ITovAnnotList* rawMarks = nullptr;
  if (text->SelectText(&a, &b, &rawQuads, &rawMarks, 0) == 0) {
    std::printf("no text between (%s, %s) and (%s, %s)\n", FloatText(a.x).c_str(), FloatText(a.y).c_str(),
                FloatText(b.x).c_str(), FloatText(b.y).c_str());
    return;
  }
  Ref<ITovStextQuadList> quads(rawQuads);
  Ref<ITovAnnotList> marks(rawMarks);
  std::printf("%d boxes (left top right bottom, points):\n", quads->GetCount());
  for (int32_t i = 0; i < quads->GetCount(); ++i) {
    const StextRect* r = quads->GetRectPtr(i);
    std::printf("  %.2f %.2f %.2f %.2f\n", r->left, r->top, r->right, r->bottom);
  }
  std::printf("text marks touched: %d\n", marks->GetAnnotCount());
}

void RunText(const TextOptions& o) {
  if (o.from.empty() != o.to.empty()) UsageError("give both --from and --to, or neither");
  TovPoint from{}, to{};
  const bool points = !o.from.empty();
  if (points) {
    from = ParsePoint(o.from, "--from");
    to = ParsePoint(o.to, "--to");
  }
  PrintText(o, points ? &from : nullptr, points ? &to : nullptr);
}

}  // namespace

void AddTextCommand(CLI::App& app) {
  auto o = std::make_shared<TextOptions>();
  CLI::App* cmd = AddCommand(
      app, {"text", "Print the text of a page, or the text between two points of it.",
            "The text is selected in the page's structured text (its contents, annotations and form\n"
            "fields) from --from to --to, in points from the page's top-left corner with y growing\n"
            "downward, and printed as UTF-8 with a line feed between lines. Without the points the\n"
            "selection runs from the top-left to the bottom-right corner of the page. --quads adds\n"
            "the boxes of the selection and the number of highlights, underlines and strike-outs\n"
            "that it touches.",
            "tovpdf text book.pdf --page 2 --from 72,130 --to 400,160 --quads"});
  AddPdfArgument(cmd, &o->file);
  AddPageOption(cmd, &o->page, "the page, from 1 (N: the last page); default 1");
  cmd->add_option("--from", o->from, "where the selection starts: X,Y in points")->type_name("X,Y");
  cmd->add_option("--to", o->to, "where it ends: X,Y in points")->type_name("X,Y");
  cmd->add_flag("--quads", o->quads, "also print the boxes of the selection");
  cmd->callback([o] { RunText(*o); });
}

}  // namespace cli
