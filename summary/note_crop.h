// SPDX-License-Identifier: AGPL-3.0-or-later
// A PNG picture of part of a page, drawn with every annotation: the crop
// around an ink note of the summary.
#ifndef TOVPDF_SUMMARY_NOTE_CROP_H
#define TOVPDF_SUMMARY_NOTE_CROP_H

#include <mupdf/fitz.h>

#include <string>

namespace tov::summary {

// Points of page around a note's bounding box that its crop shows.
constexpr float kCropMargin = 12.0f;
// The most pixels a crop has: a larger area at the asked zoom is drawn at
// the zoom that gives this many (a stroke across a poster-sized page at
// zoom 16 would be billions).
constexpr double kMaxCropPixels = 16.0 * 1024 * 1024;

// Purpose: the zoom a crop of area is drawn at: zoom, or less when that
//          would give more than kMaxCropPixels.
float CropZoom(const fz_rect& area, float zoom);

// Purpose: the part of the page that the crop of a note shows.
// Returns: box widened by kCropMargin on every side, within bounds (the
//          page's); empty when they do not meet.
fz_rect CropArea(const fz_rect& box, const fz_rect& bounds);

// Purpose: records the page's annotations (every one that shows; hidden
//          ones stay hidden) in page space, for the crops of its notes.
// Returns: the list, or null when none could be made. The caller holds the
//          document lock and drops the list.
fz_display_list* RecordCropAnnotations(fz_context* ctx, fz_page* page) noexcept;

// Purpose: writes area (page space) of a page at CropZoom(area, zoom) as a
//          PNG on opaque white at path (UTF-8), drawn as Render draws: the
//          contents in bands (page/band_drawing), then the annotations over
//          them. Written under a temporary name beside path and renamed
//          over it when whole.
// Params:  contents - the page's contents recorded in page space (null: none)
//          contentsCanLowerAlpha - CanLowerAlpha of contents
//          annots - RecordCropAnnotations of the page (null: none)
// Returns: true when the picture is in place. Needs no document lock (the
//          lists are the page's, kept alive by the caller). Throws
//          std::bad_alloc.
bool WriteCrop(fz_context* ctx, fz_display_list* contents, bool contentsCanLowerAlpha, fz_display_list* annots,
               const fz_rect& area, float zoom, const std::string& path);

}  // namespace tov::summary

#endif
