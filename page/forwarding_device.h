// SPDX-License-Identifier: AGPL-3.0-or-later
// The call table of a device that passes the engine's drawing calls on to
// devices behind it (the band filter, the tee): every drawing call of an
// engine device in 1.21, pointed at the functions of the same name in the
// file that makes the device, and the hints and flags of the device it
// stands for. Closing and dropping stay the engine's own (a forwarding
// device owns nothing).
#ifndef TOVPDF_PAGE_FORWARDING_DEVICE_H
#define TOVPDF_PAGE_FORWARDING_DEVICE_H

#include <mupdf/fitz.h>

// dev: the new device (an fz_device*); target: the device whose hints and
// flags it takes. FillPath ... EndLayer must be declared where it is used.
#define TOV_SET_FORWARDING_CALLS(dev, target)          \
  do {                                                 \
    fz_device* d_ = (dev);                             \
    d_->hints = (target)->hints;                       \
    d_->flags = (target)->flags;                       \
    d_->fill_path = FillPath;                          \
    d_->stroke_path = StrokePath;                      \
    d_->clip_path = ClipPath;                          \
    d_->clip_stroke_path = ClipStrokePath;             \
    d_->fill_text = FillText;                          \
    d_->stroke_text = StrokeText;                      \
    d_->clip_text = ClipText;                          \
    d_->clip_stroke_text = ClipStrokeText;             \
    d_->ignore_text = IgnoreText;                      \
    d_->fill_shade = FillShade;                        \
    d_->fill_image = FillImage;                        \
    d_->fill_image_mask = FillImageMask;               \
    d_->clip_image_mask = ClipImageMask;               \
    d_->pop_clip = PopClip;                            \
    d_->begin_mask = BeginMask;                        \
    d_->end_mask = EndMask;                            \
    d_->begin_group = BeginGroup;                      \
    d_->end_group = EndGroup;                          \
    d_->begin_tile = BeginTile;                        \
    d_->end_tile = EndTile;                            \
    d_->render_flags = RenderFlags;                    \
    d_->set_default_colorspaces = SetDefaultColorspaces; \
    d_->begin_layer = BeginLayer;                      \
    d_->end_layer = EndLayer;                          \
  } while (0)

#endif
