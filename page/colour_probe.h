// SPDX-License-Identifier: AGPL-3.0-or-later
// Whether a page's drawing holds any colour, that is whether drawing it in
// grey gives the luma of drawing it in colour.
//
// The engine draws a grey page (grey fills, strokes and text, grey pictures
// and shadings, groups and masks of them) into RGB with every pixel's three
// samples equal, and into DeviceGray with that same sample: the same
// arithmetic on one channel instead of three. Colour is another matter. The
// engine turns a colour into grey with the weights 0.3, 0.59 and 0.11 (77,
// 150 and 28 for pictures) rather than the luma's 0.299, 0.587 and 0.114,
// and then anti-aliases and blends in grey, which rounds otherwise than
// blending each channel and taking the luma afterwards; blend modes that mix
// the channels (hue, saturation, colour, luminosity) give other greys
// altogether. So a page that paints any colour is drawn in colour and turned
// into grey pixel by pixel (page/grey_drawing.h), and a grey page is drawn
// straight into grey.
//
// A colour counts as grey when the engine turns it into equal RGB samples
// that equal its grey (DeviceGray, RGB with equal components, CMYK black
// without the other inks, a separation whose alternate is grey). Pictures
// and shadings count as grey only in a grey colour space. Marks inside a
// soft mask's definition do not count: the engine draws a mask in grey for
// either drawing. Colour spaces that the page puts in place of the device
// ones, and a non-separable blend mode, count as colour.
#ifndef TOVPDF_PAGE_COLOUR_PROBE_H
#define TOVPDF_PAGE_COLOUR_PROBE_H

#include <mupdf/fitz.h>

namespace tov::page {

// True when drawing list may paint colour (see above), and also when the
// list cannot be read to the end; false for a null list. One replay of the
// list into a device that draws nothing, ended at the first colour.
// Engine errors stay inside.
bool PaintsColour(fz_context* ctx, fz_display_list* list) noexcept;

// The same question asked while a page is interpreted (put beside the list
// device with fz_new_tee_device). Engine work: raises the engine's errors.
fz_device* NewColourProbeDevice(fz_context* ctx);
// What such a device was sent so far. False for a null device.
bool ColourProbeFound(fz_device* probe) noexcept;

}  // namespace tov::page

#endif
