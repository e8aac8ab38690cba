// tovpdf mark FILE --page N --kind highlight|underline|strikeout --from x,y
// --to x,y [--color R,G,B]: marks the text between two points.
#include <cstdio>
#include <memory>
#include <string>

#include "tovpdf/annot_edit.h"
#include "tovpdf/commands.h"

namespace cli {

namespace {

struct MarkOptions {
  EditOptions edit;
  std::string kind;
  std::string from;
  std::string to;
  std::string color;
};

void RunMark(const MarkOptions& o) {
  const TovPoint from = ParsePoint(o.from, "--from");
  const TovPoint to = ParsePoint(o.to, "--to");
  std::vector<int32_t> colour;
  if (!o.color.empty()) {
    colour = ParseColour(o.color);
    if (colour.size() != 1 && colour.size() != 3 && colour.size() != 4)
      Fail("--color takes a grey, R,G,B or C,M,Y,K");
  }
  EditSession session(o.edit);

  // The text between the two points, as the page's structured text selects it.
  Ref<ITovStructuredTextPage> text(session.page()->CreateStructuredTextPage());
  ITovStextQuadList* selected = nullptr;
  if (text) text->SelectText(&from, &to, &selected, nullptr, 0);
  Ref<ITovStextQuadList> quads(selected);
  if (!quads || quads->GetCount() == 0)
    Fail("no text was selected between " + o.from + " and " + o.to + " on page " +
         std::to_string(o.edit.page));

  ITovAnnotManager* m = session.manager();
  const int32_t* c = colour.empty() ? nullptr : colour.data();
  const int32_t n = colour.empty() ? 3 : static_cast<int32_t>(colour.size());
  ITovStextAnnot* mark = nullptr;
  if (o.kind == "highlight") mark = m->AddHighlight(quads.get(), c, n);
  if (o.kind == "underline") mark = m->AddUnderline(quads.get(), c, n);
  if (o.kind == "strikeout") mark = m->AddStrikeOut(quads.get(), c, n);
  if (mark == nullptr) Fail("the " + o.kind + " could not be added");
  std::printf("%s %s on page %d over %d rectangles of text\n", o.kind.c_str(),
              HexId(m->GetId(mark)).c_str(), o.edit.page, mark->GetQuadList()->GetCount());
  session.Finish();
}

}  // namespace

void AddMarkCommand(CLI::App& app) {
  auto o = std::make_shared<MarkOptions>();
  CLI::App* cmd = app.add_subcommand("mark", "Highlight, underline or strike out text");
  cmd->footer(
      "Selects the page's text from one point to the other (page space: points, y down)\n"
      "through the module's structured text and marks it; the rectangles of each line are\n"
      "merged into as few quads as possible.\n"
      "Example: tovpdf mark book.pdf --page 0 --kind highlight --from 72,100 --to 300,100 --save");
  AddEditOptions(cmd, &o->edit);
  cmd->add_option("--kind", o->kind, "highlight, underline or strikeout")
      ->required()
      ->check(CLI::IsMember({"highlight", "underline", "strikeout"}));
  cmd->add_option("--from", o->from, "start point x,y")->required();
  cmd->add_option("--to", o->to, "end point x,y")->required();
  cmd->add_option("--color", o->color,
                  "colour from 0 to 255: R,G,B (default: yellow highlight, black otherwise)");
  cmd->callback([o] { RunMark(*o); });
}

}  // namespace cli
