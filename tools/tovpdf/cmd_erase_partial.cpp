// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf erase --partial: the eraser cuts strokes where it went over them.
#include <tovpdf/tovpdf_notes.h>

#include <cstdio>
#include <string>

#include "tovpdf/host.h"
#include "tovpdf/json_output.h"
#include "tovpdf/notebook_commands.h"
#include "tovpdf/output_file.h"

namespace cli {

// Cuts the ink strokes under the eraser through the notebook extension and reports what was cut
// and what is left. The page is changed first, the ids and names are copied out of the change
// object, the report is made from those copies, and the session's Finish saves last. The caller
// must pass a point count that fits an int32_t and must not call Finish again.
void RunPartialErase(EditSession& session, const std::vector<TovPoint>& points, float radius, bool json) {
  ITovNotebook* notebook = TovGetNotebook();
  if (notebook == nullptr) Fail("the module cannot start its engine");
  ITovNoteChange* change = nullptr;
  const int32_t changed = notebook->EraseStrokes(session.page(), points.data(),
                                                 static_cast<int32_t>(points.size()), radius, &change);
  // Tested before the general failure, so bad numbers are reported as wrong usage and not as a
  // failed erase.
  if (changed == TOV_E_INVALIDARG) UsageError("--points and --radius: the eraser must be finite, the radius above 0");
  if (changed < 0) Fail("the erase failed: the page is as it was");
  Json removed = Json::array(), added = Json::array();
  // Without a change object both arrays stay empty, and the JSON still carries "removed" and
  // "added".
  if (change != nullptr) {
    for (int32_t i = 0; i < change->GetRemovedCount(); ++i)
      removed.push_back({{"id", HexId(change->GetRemovedId(i))}, {"name", ToU8(change->GetRemovedName(i))}});
    for (int32_t i = 0; i < change->GetAddedCount(); ++i)
      added.push_back({{"id", HexId(change->GetAddedId(i))}, {"name", ToU8(change->GetAddedName(i))}});
    // The ids and names are now copies in the arrays, so the change object is no longer needed.
    change->Release();
  }
  if (json) {
    // Must come before Finish, which chooses its stream when it starts.
    session.ReportTo(stderr);
    Json out = JsonDocument();
    out["page"] = session.PageNumber();
    out["changed"] = changed;
    out["removed"] = removed;
    out["added"] = added;
    // The JSON alone goes to standard output; what Finish says, to standard error.
    PrintJson(out);
  } else {
    std::FILE* report = MessageStream();
    for (const auto& r : removed)
      std::fprintf(report, "cut ink %s %s\n", r["id"].get<std::string>().c_str(), r["name"].get<std::string>().c_str());
    for (const auto& a : added)
      std::fprintf(report, "left ink %s %s\n", a["id"].get<std::string>().c_str(), a["name"].get<std::string>().c_str());
    std::fprintf(report, "%d ink annotation%s cut on page %d\n", changed, changed == 1 ? "" : "s",
                 session.PageNumber());
  }
  session.Finish();
}

}  // namespace cli
