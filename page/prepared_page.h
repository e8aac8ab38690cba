// SPDX-License-Identifier: AGPL-3.0-or-later
// PreparedPage: a page made ready in the background before the host turns
// to it (document/page_preparation.h): its engine page, its contents
// recorded as the page load records them, and for the page that comes next
// its contents drawn as the host will ask for them.
//
// A page loaded from a prepared one takes all of it over (CpdfPage::
// LoadPrepared): the load costs the annotation objects only, and the first
// drawing at the prepared zoom and format takes the prepared pixels, over
// which the annotations are drawn as they are at that moment. The drawing
// is made by the same code as every drawing of the page, in one band, so
// its bytes are those that an unprepared drawing gives.
#ifndef TOVPDF_PAGE_PREPARED_PAGE_H
#define TOVPDF_PAGE_PREPARED_PAGE_H

#include <mupdf/fitz.h>

#include <cstddef>
#include <cstdint>

namespace tov::page {

// The form of a prepared drawing: what ITovPage::Render gives on white or
// on transparent black, or the grey drawing of RenderGrey (the same pixels
// for 8 and 4 bits and any options: those apply after it).
enum class PreparedFormat : uint8_t { kNone = 0, kBgraWhite, kBgraTransparent, kGrey };

// Owns what it holds; moves hand it on (the source is left empty) and the
// target of a move must be empty. Nothing is dropped without Drop.
struct PreparedPage {
  PreparedPage() = default;
  PreparedPage(PreparedPage&& other) noexcept { *this = static_cast<PreparedPage&&>(other); }
  PreparedPage& operator=(PreparedPage&& other) noexcept;
  PreparedPage(const PreparedPage&) = delete;
  PreparedPage& operator=(const PreparedPage&) = delete;

  int32_t index = -1;
  fz_page* page = nullptr;  // one engine reference
  fz_rect bounds = {0, 0, 100, 100};
  fz_display_list* contents = nullptr;  // owned
  int8_t canLowerAlpha = -1;            // page/alpha_probe.h; -1 not known
  int8_t paintsColour = -1;             // page/colour_probe.h; -1 not known
  // The contents drawn (no annotations), at zoom in format; null when none.
  fz_pixmap* drawing = nullptr;
  PreparedFormat format = PreparedFormat::kNone;
  float zoom = 0;

  // Bytes of the drawing's pixels (0 without one).
  size_t DrawingBytes() const noexcept;
  // Bytes of a drawing of the contents at zoom in format, as
  // DrawForPreparation makes it: four a pixel in BGRA, also for a grey
  // drawing of contents that paint colour (or not known not to), one for
  // one of grey contents.
  size_t DrawingBytesFor(PreparedFormat wanted, float wantedZoom) const noexcept;
  // Drops what it holds (engine work: the engine page goes under the
  // document lock, the caller's part) and resets it.
  void Drop(fz_context* ctx) noexcept;
  // Hands over the drawing when it is at zoom in format (null otherwise,
  // the drawing then stays).
  fz_pixmap* TakeDrawing(PreparedFormat wanted, float wantedZoom) noexcept;
};

// Purpose: loads page index of doc and records its contents as the page
//          load does (page/contents_recording.h), into out.
// Params:  cookie: its abort field stops the work; the caller holds what
//          doc needs (the document lock).
// Returns: true when out holds a page whose contents were read as the page
//          load reads them; false when the work was stopped or failed (out
//          is then empty). Never throws.
bool InterpretForPreparation(fz_context* ctx, fz_document* doc, int32_t index, fz_cookie* cookie,
                             PreparedPage* out) noexcept;

// Purpose: draws page's contents at zoom in format, on the calling thread
//          in one band, as Render (kBgraWhite, kBgraTransparent, in colour
//          space bgr) or RenderGrey (kGrey) draw them before their
//          annotations; stores the drawing in page.
// Params:  cookie: its abort field stops the drawing (nothing is stored).
// Returns: true when the drawing is stored. Never throws.
bool DrawForPreparation(fz_context* ctx, fz_colorspace* bgr, PreparedPage* page, PreparedFormat format,
                        float zoom, fz_cookie* cookie) noexcept;

// The pixel area of a page of bounds drawn at zoom (as Render lays it out).
fz_irect PreparedArea(const fz_rect& bounds, float zoom) noexcept;

}  // namespace tov::page

#endif
