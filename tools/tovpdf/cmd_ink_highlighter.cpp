// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf ink --highlighter: a highlighter stroke through the notebook extension.
#include <tovpdf/tovpdf_notes.h>

#include <cstdio>

#include "tovpdf/host.h"
#include "tovpdf/notebook_commands.h"
#include "tovpdf/output_file.h"

namespace cli {

// Adds one highlighter stroke to the session's page through the notebook and reports the id and
// name of what was added. The opacity is set on the notebook beforehand, as AddHighlighter takes
// none. The caller has already checked the points and creates the session; this function finishes
// it.
void RunHighlighter(EditSession& session, const std::vector<TovPoint>& points, const std::vector<int32_t>& colour,
                    float width, float opacity) {
  ITovNotebook* notebook = TovGetNotebook();
  if (notebook == nullptr) Fail("the module cannot start its engine");
  if (notebook->SetHighlighterOpacity(opacity) != TOV_DONE) UsageError("--opacity: more than 0 and at most 1");
  ITovNoteChange* change = nullptr;
  const int32_t result =
      notebook->AddHighlighter(session.page(), points.data(), static_cast<int32_t>(points.size()),
                               colour.empty() ? nullptr : colour.data(), width, &change);
  if (result != TOV_DONE || change == nullptr) Fail("the module refused the stroke: nothing written");
  std::fprintf(MessageStream(), "highlighter %s %s on page %d: %zu points, opacity %g\n",
               HexId(change->GetAddedId(0)).c_str(), ToU8(change->GetAddedName(0)).c_str(), session.PageNumber(),
               points.size(), static_cast<double>(opacity));
  // Released only after the message has taken the id and name from it.
  change->Release();
  session.Finish();
}

}  // namespace cli
