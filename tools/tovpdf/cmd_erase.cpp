// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf erase FILE --points "x,y x,y ...": removes the ink annotations that
// the polyline crosses.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tovpdf/annot_edit.h"
#include "tovpdf/commands.h"
#include "tovpdf/options.h"
#include "tovpdf/values.h"

namespace cli {

namespace {

struct EraseOptions {
  EditOptions edit;
  std::string points;
};

void RunErase(const EraseOptions& o) {
  const std::vector<TovPoint> points = ParsePoints(ValueOrFileContents(o.points, "--points"), "--points");
  if (points.size() < 2) UsageError("--points needs at least two points (the eraser's line)");
  if (points.size() > 0x7FFFFFFFu) UsageError("--points: too many points");
  EditSession session(o.edit);
  ITovAnnotManager* m = session.manager();
  std::FILE* report = MessageStream();
  const int32_t n = static_cast<int32_t>(points.size());
  const int32_t count = m->HitTestInk(points.data(), n, nullptr, 0);
  std::vector<ITovAnnot*> hits(static_cast<size_t>(count > 0 ? count : 0));
  const int32_t got = count > 0 ? m->HitTestInk(points.data(), n, hits.data(), count) : 0;
  for (int32_t i = 0; i < got; ++i) {
    std::fprintf(report, "erased ink %s\n", HexId(m->GetId(hits[static_cast<size_t>(i)])).c_str());
    m->Remove(hits[static_cast<size_t>(i)]);
    hits[static_cast<size_t>(i)]->Release();
  }
  std::fprintf(report, "%d ink annotation%s erased on page %d\n", got, got == 1 ? "" : "s", session.PageNumber());
  session.Finish();
}

}  // namespace

void AddEraseCommand(CLI::App& app) {
  auto o = std::make_shared<EraseOptions>();
  CLI::App* cmd = AddCommand(
      app, {"erase", "Delete the ink strokes that a line crosses.",
            "Every ink annotation of the page one of whose strokes the eraser's line crosses or\n"
            "touches is deleted. The line's points are in points from the page's top-left corner,\n"
            "y growing downward. The change is kept only with --save or -o.",
            "tovpdf erase book.pdf --page 2 --points \"100,50 100,400\" --save"});
  AddEditOptions(cmd, &o->edit);
  cmd->add_option("--points", o->points, "the eraser's line: x,y pairs separated by spaces, or @FILE, or @-")
      ->required()
      ->type_name("POINTS");
  cmd->callback([o] { RunErase(*o); });
}

}  // namespace cli
