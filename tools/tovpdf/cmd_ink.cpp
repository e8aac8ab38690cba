// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf ink FILE --points "x,y x,y ..." [--color R,G,B] [--width W]: draws
// one pen stroke as an ink annotation.
#include <cstdio>
#include <memory>
#include <string>

#include "tovpdf/annot_edit.h"
#include "tovpdf/commands.h"
#include "tovpdf/notebook_commands.h"
#include "tovpdf/options.h"
#include "tovpdf/values.h"

namespace cli {

namespace {

// Draws one stroke from options that arrive as plain text. RunInk parses and checks the values
// first and creates the EditSession only afterwards, so a bad value ends the run before an edit
// begins. The stroke then takes one of two routes: a highlighter stroke is handed to
// RunHighlighter, a pen stroke goes to the session's annotation manager. Both routes report what
// was added and close with session.Finish().
struct InkOptions {
  EditOptions edit;
  std::string points;
  std::string color;
  std::string width;
  bool highlighter = false;  // a highlighter stroke, through the notebook extension
  std::string opacity;
};

// Pen widths in points: a stroke wider than 100 points covers most of a page.
constexpr double kMaxWidth = 100;

void RunInk(const InkOptions& o) {
  const std::vector<TovPoint> points = ParsePoints(ValueOrFileContents(o.points, "--points"), "--points");
  if (points.empty()) UsageError("--points needs at least one point x,y");
  // The count is passed on as an int32_t, whose largest value is 0x7FFFFFFF; a longer list would
  // not survive the cast.
  if (points.size() > 0x7FFFFFFFu) UsageError("--points: too many points");
  // Stays empty when --color is not given; both routes then pass a null pointer, which leaves the
  // default colour to the module.
  std::vector<int32_t> colour;
  if (!o.color.empty()) colour = ParseColour(o.color, "--color", {3});
  if (!o.opacity.empty() && !o.highlighter) UsageError("--opacity goes with --highlighter");
  if (o.highlighter) {
    const float width =
        o.width.empty() ? 12.0f : static_cast<float>(ParseNumber(o.width, "--width", {0, kMaxWidth, false}));
    const float opacity =
        o.opacity.empty() ? 0.35f : static_cast<float>(ParseNumber(o.opacity, "--opacity", {0, 1, false}));
    EditSession session(o.edit);
    RunHighlighter(session, points, colour, width, opacity);
    return;
  }
  // An empty text means the option was not given. The width is kept as text for that reason: the
  // same option defaults to 2 here and to 12 for a highlighter.
  const float width =
      o.width.empty() ? 2.0f : static_cast<float>(ParseNumber(o.width, "--width", {0, kMaxWidth, false}));
  EditSession session(o.edit);
  ITovInkAnnot* ink = session.manager()->AddInk(points.data(), static_cast<int32_t>(points.size()),
                                                colour.empty() ? nullptr : colour.data(), width);
  if (ink == nullptr) Fail("the module refused the stroke: nothing written");
  // Read back from the new annotation, because the module thins the stroke and may write fewer
  // points than it was given. A header of 0x00200005, for example, masks to 5 points; a record of
  // six words or fewer reports 0.
  const std::vector<uint32_t> record = RecordOf(ink);
  // Word 6 is the first stroke's header: its point count in the low 20 bits.
  const unsigned written = record.size() > 6 ? (record[6] & 0xFFFFFu) : 0u;
  std::fprintf(MessageStream(), "ink %s on page %d: %zu pen points -> %u points in the PDF\n",
               HexId(session.manager()->GetId(ink)).c_str(), session.PageNumber(), points.size(), written);
  session.Finish();
}

}  // namespace

// The callback's copy of the shared pointer keeps the options alive after this function returns:
// the parser fills the fields through the addresses given here, and RunInk reads them later.
void AddInkCommand(CLI::App& app) {
  auto o = std::make_shared<InkOptions>();
  CLI::App* cmd = AddCommand(
      app, {"ink", "Draw one pen stroke on a page as an ink annotation.",
            "The points are pen samples in points from the page's top-left corner, y growing\n"
            "downward. The module drops repeated samples, thins the stroke, smooths it and writes it\n"
            "with its appearance. A long stroke can come from a file (--points @FILE) or from\n"
            "standard input (--points @-). The change is kept only with --save or -o.\n"
            "With --highlighter the stroke is a highlighter's: the points as given, one path with a\n"
            "flat nib, multiplied onto the page at --opacity (default 0.35), so the text under it\n"
            "stays dark; its colour defaults to a yellow and its width to 12.",
            "tovpdf ink book.pdf --page 2 --points \"72,100 150,120 300,90\" --color 255,0,0 --width 3 -o notes.pdf\n"
            "tovpdf ink book.pdf --points @stroke.txt --save --png page1.png"});
  AddEditOptions(cmd, &o->edit);
  cmd->add_option("--points", o->points, "the stroke: x,y pairs separated by spaces, or @FILE, or @- (standard input)")
      ->required()
      ->type_name("POINTS");
  cmd->add_option("--color", o->color, "red, green and blue from 0 to 255 (default 0,0,0, black)")->type_name("R,G,B");
  cmd->add_option("--width", o->width, "the pen's width in points, more than 0 and at most 100 (default 2)")->type_name("WIDTH");
  cmd->add_flag("--highlighter", o->highlighter, "draw a highlighter stroke (see above)");
  cmd->add_option("--opacity", o->opacity, "with --highlighter: more than 0 and at most 1 (default 0.35)")
      ->type_name("A");
  cmd->callback([o] { RunInk(*o); });
}

}  // namespace cli
