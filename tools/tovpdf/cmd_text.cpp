// tovpdf text FILE --page N [--from X,Y --to X,Y] [--quads]: the text between
// two points of a page (the whole page without points), through the page's
// structured text, printed as UTF-8; with --quads also the boxes of the
// selection and the number of text marks it touches.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tovpdf/commands.h"
#include "tovpdf/host.h"

namespace cli {

namespace {

struct TextOptions {
  std::string file;
  int page = 0;
  std::string from;
  std::string to;
  bool quads = false;
};

// "x,y" in points; exits with a message for anything else.
TovPoint ParsePoint(const std::string& text, const char* option) {
  const size_t comma = text.find(',');
  if (comma != std::string::npos) {
    const std::string xs = text.substr(0, comma), ys = text.substr(comma + 1);
    char* endX = nullptr;
    char* endY = nullptr;
    const float x = std::strtof(xs.c_str(), &endX);
    const float y = std::strtof(ys.c_str(), &endY);
    if (!xs.empty() && !ys.empty() && *endX == 0 && *endY == 0 && std::isfinite(x) &&
        std::isfinite(y))
      return TovPoint{x, y};
  }
  Fail(std::string(option) + " wants two numbers X,Y in points, not '" + text + "'");
}

// Prints the text (and boxes) of the page between a and b, or the whole page
// when there are no points. Returns an error message, empty when done: the
// caller exits only after every module object here has been released.
std::string PrintText(const TextOptions& o, const TovPoint* from, const TovPoint* to) {
  Ref<ITovDocument> doc = OpenOrExit(o.file);
  const int32_t count = doc->GetPageCount();
  if (o.page < 0 || o.page >= count)
    return "page " + std::to_string(o.page) + " is outside 0.." + std::to_string(count - 1);
  Ref<ITovPage> page(doc->LoadPage(o.page));
  if (!page) return "page " + std::to_string(o.page) + " cannot be loaded";
  Ref<ITovStructuredTextPage> text(page->CreateStructuredTextPage());
  if (!text) return "the text of page " + std::to_string(o.page) + " cannot be read";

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

  if (!o.quads) return "";
  ITovStextQuadList* rawQuads = nullptr;
  ITovAnnotList* rawMarks = nullptr;
  if (text->SelectText(&a, &b, &rawQuads, &rawMarks, 0) == 0) {
    std::printf("no text between (%g, %g) and (%g, %g)\n", a.x, a.y, b.x, b.y);
    return "";
  }
  Ref<ITovStextQuadList> quads(rawQuads);
  Ref<ITovAnnotList> marks(rawMarks);
  std::printf("%d boxes (left right top bottom, points):\n", quads->GetCount());
  for (int32_t i = 0; i < quads->GetCount(); ++i) {
    const StextRect* r = quads->GetRectPtr(i);
    std::printf("  %.2f %.2f %.2f %.2f\n", r->left, r->right, r->top, r->bottom);
  }
  std::printf("text marks touched: %d\n", marks->GetAnnotCount());
  return "";
}

void RunText(const TextOptions& o) {
  if (o.from.empty() != o.to.empty()) Fail("give both --from and --to, or neither");
  TovPoint from{}, to{};
  const bool points = !o.from.empty();
  if (points) {
    from = ParsePoint(o.from, "--from");
    to = ParsePoint(o.to, "--to");
  }
  const std::string error = PrintText(o, points ? &from : nullptr, points ? &to : nullptr);
  if (!error.empty()) Fail(error);
}

}  // namespace

void AddTextCommand(CLI::App& app) {
  auto o = std::make_shared<TextOptions>();
  CLI::App* cmd = app.add_subcommand("text", "Print the text between two points of a page");
  cmd->footer(
      "Selects the text between --from and --to (page space: points, y growing downward)\n"
      "in the page's structured text (its contents, annotations and form fields) and prints\n"
      "it as UTF-8, lines separated by a line feed. Without points the whole page is\n"
      "selected, from the top-left to the bottom-right corner of the page. --quads adds the\n"
      "boxes of the selection and the number of highlight, underline and strike-out marks\n"
      "that it touches.\n"
      "Example: tovpdf text book.pdf --page 0 --from 72,130 --to 400,160 --quads");
  cmd->add_option("FILE", o->file, "PDF file")->required();
  cmd->add_option("--page", o->page, "0-based page index (default 0)");
  cmd->add_option("--from", o->from, "start point X,Y");
  cmd->add_option("--to", o->to, "end point X,Y");
  cmd->add_flag("--quads", o->quads, "also print the selection's boxes");
  cmd->callback([o] { RunText(*o); });
}

}  // namespace cli
