// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf mark FILE --kind highlight|underline|strikeout --from x,y --to x,y
// [--color R,G,B]: marks the text between two points.
#include <cstdio>
#include <memory>
#include <string>

#include "tovpdf/annot_edit.h"
#include "tovpdf/commands.h"
#include "tovpdf/options.h"
#include "tovpdf/values.h"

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
  if (o.kind != "highlight" && o.kind != "underline" && o.kind != "strikeout")
    UsageError("--kind takes highlight, underline or strikeout, not '" + o.kind + "'");
  const TovPoint from = ParsePoint(o.from, "--from");
  const TovPoint to = ParsePoint(o.to, "--to");
  std::vector<int32_t> colour;
  if (!o.color.empty()) colour = ParseColour(o.color, "--color", {1, 3, 4});
  // The module writes a mark without a colour as an empty /C [] (no colour
  // at all, which readers draw as they like); the help promises black, so
  // black is given, as RGB (/C [0 0 0]). A highlight without one is yellow.
  if (colour.empty() && o.kind != "highlight") colour = {0, 0, 0};
  EditSession session(o.edit);

  // The text between the two points, as the page's structured text selects it.
  Ref<ITovStructuredTextPage> text(session.page()->CreateStructuredTextPage());
  ITovStextQuadList* selected = nullptr;
  if (text) text->SelectText(&from, &to, &selected, nullptr, 0);
  Ref<ITovStextQuadList> quads(selected);
  if (!quads || quads->GetCount() == 0)
    Fail("no text between " + o.from + " and " + o.to + " on page " + std::to_string(session.PageNumber()) +
         ": nothing marked, nothing written");

  ITovAnnotManager* m = session.manager();
  const int32_t* c = colour.empty() ? nullptr : colour.data();
  const int32_t n = static_cast<int32_t>(colour.size());
  ITovStextAnnot* mark = nullptr;
  if (o.kind == "highlight") mark = m->AddHighlight(quads.get(), c, n);
  if (o.kind == "underline") mark = m->AddUnderline(quads.get(), c, n);
  if (o.kind == "strikeout") mark = m->AddStrikeOut(quads.get(), c, n);
  if (mark == nullptr) Fail("the module refused the " + o.kind + ": nothing written");
  std::fprintf(MessageStream(), "%s %s on page %d over %d rectangles of text\n", o.kind.c_str(),
               HexId(m->GetId(mark)).c_str(), session.PageNumber(), mark->GetQuadList()->GetCount());
  session.Finish();
}

}  // namespace

void AddMarkCommand(CLI::App& app) {
  auto o = std::make_shared<MarkOptions>();
  CLI::App* cmd = AddCommand(
      app, {"mark", "Highlight, underline or strike out the text between two points.",
            "The text is selected from --from to --to (points from the page's top-left corner, y\n"
            "growing downward) in the page's structured text, and marked; each line's boxes are\n"
            "merged into as few as possible. Nothing is written when no text is selected. The\n"
            "change is kept only with --save or -o.",
            "tovpdf mark book.pdf --page 2 --kind highlight --from 72,100 --to 300,100 --save"});
  AddEditOptions(cmd, &o->edit);
  cmd->add_option("--kind", o->kind, "highlight, underline or strikeout")->required()->type_name("KIND");
  cmd->add_option("--from", o->from, "where the text starts: X,Y in points")->required()->type_name("X,Y");
  cmd->add_option("--to", o->to, "where it ends: X,Y in points")->required()->type_name("X,Y");
  cmd->add_option("--color", o->color,
                  "a grey, R,G,B or C,M,Y,K from 0 to 255 (default: yellow for a highlight, else black)")
      ->type_name("COLOR");
  cmd->callback([o] { RunMark(*o); });
}

}  // namespace cli
