// SPDX-License-Identifier: AGPL-3.0-or-later
// A device between a display list and the draw device of one band that
// leaves out the glyphs of filled text far outside the band.
//
// A page's text often comes as one text object whose bounds cover the whole
// page, so every band's replay would hand every glyph of the page to the
// draw device, which looks each one up in the engine's glyph cache (under
// its lock) before it finds that the glyph lies outside the band: the bands
// of a text page then cost nearly what the page costs. This device passes
// on only the glyphs whose font box, widened by a margin, reaches the band;
// everything else goes through unchanged. A glyph left out could not have
// marked the band: the engine culls whole text objects by the same font
// boxes.
//
// It also draws the pictures whose decoders share state one at a time
// (engine/image_decoding.h), so every drawing of the module goes through
// it: NewPictureGuardDevice is the same device with no band.
#ifndef TOVPDF_PAGE_BAND_FILTER_DEVICE_H
#define TOVPDF_PAGE_BAND_FILTER_DEVICE_H

#include <mupdf/fitz.h>

namespace tov::page {

// A device that passes everything on to target (which it does not own;
// closing or dropping it leaves target alone) with the glyphs of filled
// text outside band (device space) left out. Engine work: raises the
// engine's errors.
// An infinite band leaves every glyph in.
fz_device* NewBandFilterDevice(fz_context* ctx, fz_device* target, fz_rect band);

// The device above without a band: it only draws the pictures whose
// decoders share state one at a time. For every drawing outside the bands.
fz_device* NewPictureGuardDevice(fz_context* ctx, fz_device* target);

}  // namespace tov::page

#endif
