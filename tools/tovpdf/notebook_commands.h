// SPDX-License-Identifier: AGPL-3.0-or-later
// The pen notebook's parts of the annotation commands, through the
// notebook extension (tovpdf_notes.h): erasing part of a stroke and listing
// every annotation whatever program made it.
#ifndef TOVPDF_TOOLS_NOTEBOOK_COMMANDS_H
#define TOVPDF_TOOLS_NOTEBOOK_COMMANDS_H

#include <tovpdf/tovpdf.h>

#include <string>
#include <vector>

#include "tovpdf/annot_edit.h"

namespace cli {

// erase --partial: cuts what the eraser of this radius went over on the
// session's page, reports the change (ids and names, old to new; JSON with
// json) and finishes the session.
void RunPartialErase(EditSession& session, const std::vector<TovPoint>& points, float radius, bool json);

// ink --highlighter: one highlighter stroke on the session's page (colour
// empty: the yellow), reported, and the session finished.
void RunHighlighter(EditSession& session, const std::vector<TovPoint>& points, const std::vector<int32_t>& colour,
                    float width, float opacity);

// annots --all: every annotation of the pages (indices from 0), whatever
// its kind, with its rectangle, colour, opacity, contents, author, dates
// and name; only pages that have some when listAll is false.
void RunAllAnnots(ITovDocument* doc, const std::string& file, const std::vector<int32_t>& pages,
                  bool listEmpty, bool json);

}  // namespace cli

#endif
