// tovpdf erase FILE --page N --points "x,y x,y ...": removes the ink
// annotations that the polyline crosses.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tovpdf/annot_edit.h"
#include "tovpdf/commands.h"

namespace cli {

namespace {

struct EraseOptions {
  EditOptions edit;
  std::string points;
};

void RunErase(const EraseOptions& o) {
  const std::vector<TovPoint> points = ParsePoints(o.points, "--points");
  if (points.size() < 2) Fail("--points needs at least two points (an eraser line)");
  EditSession session(o.edit);
  ITovAnnotManager* m = session.manager();
  const int32_t n = static_cast<int32_t>(points.size());
  const int32_t count = m->HitTestInk(points.data(), n, nullptr, 0);
  std::vector<ITovAnnot*> hits(static_cast<size_t>(count));
  const int32_t got = count > 0 ? m->HitTestInk(points.data(), n, hits.data(), count) : 0;
  for (int32_t i = 0; i < got; ++i) {
    std::printf("erased ink %s\n", HexId(m->GetId(hits[static_cast<size_t>(i)])).c_str());
    m->Remove(hits[static_cast<size_t>(i)]);
    hits[static_cast<size_t>(i)]->Release();
  }
  std::printf("%d ink annotation%s erased on page %d\n", got, got == 1 ? "" : "s", o.edit.page);
  session.Finish();
}

}  // namespace

void AddEraseCommand(CLI::App& app) {
  auto o = std::make_shared<EraseOptions>();
  CLI::App* cmd = app.add_subcommand("erase", "Erase the ink strokes that a line crosses");
  cmd->footer(
      "Every ink annotation of the page one of whose strokes the polyline crosses or\n"
      "touches is deleted from the PDF.\n"
      "Example: tovpdf erase book.pdf --page 0 --points \"100,50 100,400\" --save");
  AddEditOptions(cmd, &o->edit);
  cmd->add_option("--points", o->points, "the eraser's polyline: \"x,y x,y ...\"")->required();
  cmd->callback([o] { RunErase(*o); });
}

}  // namespace cli
