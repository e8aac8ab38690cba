// SPDX-License-Identifier: AGPL-3.0-or-later
// Whether drawing a display list over an opaque alpha channel can leave
// alpha bytes below 255.
//
// The engine paints colour, glyphs, opaque pictures and shadings over an
// alpha channel of 255 exactly (its blend of 255 with 255 is 255), and it
// computes their colour bytes without looking at the destination's alpha.
// What is composited instead (transparency groups, soft masks) and what is
// painted with alpha of its own (pictures with an alpha channel, a mask or a
// colour key; pictures and shadings drawn half-transparent) goes through
// rounded alpha arithmetic that can leave 254, and for groups the colour
// then depends on that alpha too. A list without any of these is drawn
// straight into the BGRA pixmap; one with them is drawn without alpha and
// widened (page/band_drawing.h).
#ifndef TOVPDF_PAGE_ALPHA_PROBE_H
#define TOVPDF_PAGE_ALPHA_PROBE_H

#include <mupdf/fitz.h>

namespace tov::page {

// True when list holds something that can lower alpha below 255 (see
// above), and also when the list cannot be read to the end; false for a
// null list. One replay of the list into a device that draws nothing, ended
// at the first such command. Engine errors stay inside.
bool CanLowerAlpha(fz_context* ctx, fz_display_list* list) noexcept;

// The same question asked while a page is interpreted, so that no replay is
// needed afterwards: a device that draws nothing and notes whether it was
// sent anything of the kind above (put beside the list device with
// fz_new_tee_device). Engine work: raises the engine's errors.
fz_device* NewAlphaProbeDevice(fz_context* ctx);
// What such a device was sent so far. False for a null device.
bool AlphaProbeFound(fz_device* probe) noexcept;

}  // namespace tov::page

#endif
