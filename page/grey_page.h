// SPDX-License-Identifier: AGPL-3.0-or-later
// A loaded page drawn in grey (ITovEpaper::RenderGrey) and the rectangle
// its contents paint (ITovEpaper::GetContentBox).
#ifndef TOVPDF_PAGE_GREY_PAGE_H
#define TOVPDF_PAGE_GREY_PAGE_H

#include <cstdint>

#include "page/cpdf_page.h"
#include "page/grey_levels.h"
#include "tovpdf/tovpdf_epaper.h"

namespace tov::page {

struct GreyRequest {
  float zoom = 1.0f;  // finite, not negative (the caller checks)
  GreyLook look;
  bool allAnnotations = false;  // every annotation, not only the module's
  bool widgets = false;         // with allAnnotations: the form fields too
};

// Draws page as request asks into a new bitmap (one reference, in *out):
// the page's recorded contents in bands on the render threads while this
// thread records the annotations under the document lock, then the
// annotations over them, then the grey turned into the output form.
// TOV_OK, or TOV_FAILED and null in *out when the bitmap cannot be made.
// Never throws.
int32_t RenderPageGrey(CpdfPage& page, const GreyRequest& request, ITovGreyBitmap** out) noexcept;

// The resolution at which the content box is found, in pixels a point, for
// a page of width x height points: 4, lower for a page so large that the
// drawing would exceed kContentBoxPixels. Small glyphs drawn at two pixels
// a point can spread by a faint pixel beyond their outline (on a book's
// pages, two points past what Ghostscript's bbox device finds); at four
// they keep within a quarter point of it.
constexpr int64_t kContentBoxPixels = 32 * 1000 * 1000;
float ContentBoxZoom(float width, float height) noexcept;

// The rectangle in page space of the pixels that the page's recorded
// contents leave other than white, drawn in grey at ContentBoxZoom. TOV_DONE
// and the box in *out; TOV_FAILED and a zero box when nothing is painted or
// the drawing cannot be made. Never throws.
int32_t FindContentBox(CpdfPage& page, StextRect* out) noexcept;

}  // namespace tov::page

#endif
