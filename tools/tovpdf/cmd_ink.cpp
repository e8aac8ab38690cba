// tovpdf ink FILE --page N --points "x,y x,y ..." [--color R,G,B] [--width W]:
// draws one pen stroke as an ink annotation.
#include <cstdio>
#include <memory>
#include <string>

#include "tovpdf/annot_edit.h"
#include "tovpdf/commands.h"

namespace cli {

namespace {

struct InkOptions {
  EditOptions edit;
  std::string points;
  std::string color;
  float width = 2.0f;
};

void RunInk(const InkOptions& o) {
  const std::vector<TovPoint> points = ParsePoints(o.points, "--points");
  if (points.empty()) Fail("--points needs at least one point");
  std::vector<int32_t> colour;
  if (!o.color.empty()) {
    colour = ParseColour(o.color);
    if (colour.size() != 3) Fail("--color takes R,G,B");
  }
  EditSession session(o.edit);
  ITovInkAnnot* ink = session.manager()->AddInk(points.data(), static_cast<int32_t>(points.size()),
                                                colour.empty() ? nullptr : colour.data(), o.width);
  if (ink == nullptr) Fail("the stroke could not be added");
  const std::vector<uint32_t> record = RecordOf(ink);
  // Word 6 is the first stroke's header: its point count in the low 20 bits.
  const unsigned written = record.size() > 6 ? (record[6] & 0xFFFFFu) : 0u;
  std::printf("ink %s on page %d: %zu pen points -> %u points in the PDF\n",
              HexId(session.manager()->GetId(ink)).c_str(), o.edit.page, points.size(), written);
  session.Finish();
}

}  // namespace

void AddInkCommand(CLI::App& app) {
  auto o = std::make_shared<InkOptions>();
  CLI::App* cmd = app.add_subcommand("ink", "Draw a pen stroke as an ink annotation");
  cmd->footer(
      "The points are pen samples in page space (points, y down from the top of the page).\n"
      "The module drops repeated samples, thins the stroke, smooths it with a B-spline (or\n"
      "makes a short dash of a dot) and writes it with its appearance into the PDF.\n"
      "Example: tovpdf ink book.pdf --page 0 --points \"72,100 150,120 300,90\" \\\n"
      "           --color 255,0,0 --width 3 --out annotated.pdf -o page0.png");
  AddEditOptions(cmd, &o->edit);
  cmd->add_option("--points", o->points, "the stroke: \"x,y x,y ...\" in page space")->required();
  cmd->add_option("--color", o->color, "R,G,B from 0 to 255 (default black)");
  cmd->add_option("--width", o->width, "pen width in points (default 2)");
  cmd->callback([o] { RunInk(*o); });
}

}  // namespace cli
