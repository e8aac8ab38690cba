// SPDX-License-Identifier: AGPL-3.0-or-later
// The content stream of a page to write on: blank, ruled, squared or dotted.
//
// Only path operators in the page's default space (no font, no picture, no
// resource), so the stream is small and every reader draws it the same:
// lines 0.5 points wide in a light grey, dots as round-capped zero-length
// lines 1.5 points across. Lines start one spacing in from the page's top
// edge and keep a margin of one spacing (at most a tenth of the page) on
// both sides; the squared and dotted grids are anchored at the same corner.
#ifndef TOVPDF_PAGES_PAGE_TEMPLATE_H
#define TOVPDF_PAGES_PAGE_TEMPLATE_H

#include <cstdint>
#include <string>

#include "tovpdf/tovpdf_pages.h"

namespace tov::pages {

constexpr float kDefaultSpacing = 24.0f;
constexpr float kMinSpacing = 4.0f;
constexpr float kMaxSpacing = 288.0f;
constexpr float kMinPageSide = 1.0f;
constexpr float kMaxPageSide = 14400.0f;

// Purpose: checks a template as InsertPage takes it.
// Params:  t: the host's template (not null).
// Returns: true when its kind is known, its spacing 0 or within the range
//          above and its size 0 x 0 or within the page side range (all
//          finite).
bool TemplateIsValid(const TovPageTemplate& t) noexcept;

// Purpose: the content stream of a page of width x height points.
// Params:  kind: TOV_PAGE_*; spacing: a valid spacing (0: the default).
// Returns: the stream's bytes; empty for a blank page. Throws std::bad_alloc.
std::string TemplateContents(int32_t kind, float spacing, float width, float height);

}  // namespace tov::pages

#endif
