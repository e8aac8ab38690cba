// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf erase FILE --points "x,y x,y ...": removes the ink annotations that
// the polyline crosses.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tovpdf/annot_edit.h"
#include "tovpdf/commands.h"
#include "tovpdf/notebook_commands.h"
#include "tovpdf/options.h"
#include "tovpdf/values.h"

namespace cli {

namespace {

// Erases ink along a polyline in one of two ways. RunErase checks the points and options, then
// either hands an open session to RunPartialErase, which cuts strokes, or hit-tests the line
// itself and removes each ink annotation found. Both ways end in the session's Finish, and until
// then the change exists only in the loaded page. The checks stand before the session because its
// constructor creates output files.
struct EraseOptions {
  EditOptions edit;
  std::string points;
  bool partial = false;  // cut the strokes where the eraser went, not whole ones
  std::string radius;
  bool json = false;
};

void RunErase(const EraseOptions& o) {
  const std::vector<TovPoint> points = ParsePoints(ValueOrFileContents(o.points, "--points"), "--points");
  // Whole-stroke erasing uses neither option, so they are refused instead of being silently
  // ignored.
  if (!o.partial && (!o.radius.empty() || o.json)) UsageError("--radius and --json go with --partial");
  if (o.partial) {
    if (o.radius.empty()) UsageError("--partial needs --radius (the eraser's half width, in points)");
    // One point is enough here, since with a radius it is a disc. Without --partial a line is
    // needed, hence at least two points below.
    if (points.empty()) UsageError("--points needs at least one point (the eraser's path)");
    // The count is later cast to int32_t, whose largest value is 0x7FFFFFFF; a larger count would
    // not survive the cast.
    if (points.size() > 0x7FFFFFFFu) UsageError("--points: too many points");
    if (o.json && o.edit.output == "-") UsageError("--json and -o - both write to standard output");
    // Parsed before the session exists, so a bad radius creates no temporary output.
    const float radius = static_cast<float>(ParseNumber(o.radius, "--radius", {0, 1e6, false}));
    EditSession session(o.edit);
    RunPartialErase(session, points, radius, o.json);
    // RunPartialErase has already called Finish; the code below must not run a second one.
    return;
  }
  if (points.size() < 2) UsageError("--points needs at least two points (the eraser's line)");
  if (points.size() > 0x7FFFFFFFu) UsageError("--points: too many points");
  EditSession session(o.edit);
  ITovAnnotManager* m = session.manager();
  std::FILE* report = MessageStream();
  const int32_t n = static_cast<int32_t>(points.size());
  // Without a buffer the call returns only the number of hits. The second call fills the array,
  // and is left out when there are none.
  const int32_t count = m->HitTestInk(points.data(), n, nullptr, 0);
  std::vector<ITovAnnot*> hits(static_cast<size_t>(count > 0 ? count : 0));
  const int32_t got = count > 0 ? m->HitTestInk(points.data(), n, hits.data(), count) : 0;
  for (int32_t i = 0; i < got; ++i) {
    // The id is read while the annotation is still on the page, before Remove takes it off.
    std::fprintf(report, "erased ink %s\n", HexId(m->GetId(hits[static_cast<size_t>(i)])).c_str());
    m->Remove(hits[static_cast<size_t>(i)]);
    // Removing it from the page does not give back the reference held through the hits array; this
    // does, and the pointer must not be used afterwards.
    hits[static_cast<size_t>(i)]->Release();
  }
  // No hits is not an error: the line says 0 annotations, and Finish still runs and writes the
  // outputs asked for.
  std::fprintf(report, "%d ink annotation%s erased on page %d\n", got, got == 1 ? "" : "s", session.PageNumber());
  session.Finish();
}

}  // namespace

void AddEraseCommand(CLI::App& app) {
  // Kept alive by the callback's copy of the pointer, since parsing and the run happen after this
  // function returns.
  auto o = std::make_shared<EraseOptions>();
  CLI::App* cmd = AddCommand(
      app, {"erase", "Delete the ink strokes that a line crosses.",
            "Every ink annotation of the page one of whose strokes the eraser's line crosses or\n"
            "touches is deleted. The line's points are in points from the page's top-left corner,\n"
            "y growing downward. The change is kept only with --save or -o.\n"
            "With --partial the eraser has a radius and cuts each ink stroke exactly where it enters\n"
            "and leaves the area within that radius of its line (one point: a disc); what is left of\n"
            "an annotation stays one ink annotation, with its colour, width, opacity and author.",
            "tovpdf erase book.pdf --page 2 --points \"100,50 100,400\" --save\n"
            "tovpdf erase book.pdf --points \"100,50 100,400\" --radius 6 --partial -o erased.pdf"});
  AddEditOptions(cmd, &o->edit);
  cmd->add_option("--points", o->points, "the eraser's line: x,y pairs separated by spaces, or @FILE, or @-")
      ->required()
      ->type_name("POINTS");
  cmd->add_flag("--partial", o->partial, "cut the strokes where the eraser went (needs --radius)");
  cmd->add_option("--radius", o->radius, "the eraser's radius in points, more than 0")->type_name("R");
  cmd->add_flag("--json", o->json, "with --partial: the change as JSON (ids and names, cut and left)");
  cmd->callback([o] { RunErase(*o); });
}

}  // namespace cli
