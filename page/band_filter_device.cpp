// SPDX-License-Identifier: AGPL-3.0-or-later
#include "page/band_filter_device.h"

#include <cmath>

#include "engine/image_decoding.h"
#include "page/forwarding_device.h"

namespace tov::page {

namespace {

// Device pixels beyond a glyph's font box that still count as reaching the
// band (anti-aliasing and hinting spill over the box a little).
constexpr float kMarginPixels = 2;

// One filter per target device. The engine hands the callbacks a plain fz_device pointer, so this
// is where they find where to send a call and which rows count. target is borrowed and must
// outlive the filter; band is in device space and is read by FillText alone.
struct BandFilter {
  fz_device super;  // first: the engine sees a plain device
  fz_device* target;
  fz_rect band;
};

// The cast holds only while super stays the first member, so that both pointers have the same
// address.
BandFilter* Self(fz_device* dev) { return reinterpret_cast<BandFilter*>(dev); }
fz_device* Target(fz_device* dev) { return Self(dev)->target; }

// Whether the glyph at (x, y) of span could mark the band's rows.
bool ReachesBand(fz_rect box, fz_matrix trm, float x, float y, fz_matrix ctm, fz_rect band) {
  // The span's matrix carries the scale and slant its glyphs share; each glyph brings its own
  // origin, which replaces the translation.
  trm.e = x;
  trm.f = y;
  const fz_rect r = fz_transform_rect(box, fz_concat(trm, ctm));
  // Only rows are compared, since bands divide the pixmap by height. With a band from 100 to 200,
  // a box ending at 98.5 stays (98.5 + 2 >= 100) and one ending at 97 goes (99 < 100).
  return r.y1 + kMarginPixels >= band.y0 && r.y0 - kMarginPixels <= band.y1;
}

// A font box that bounds the glyphs reasonably; fonts without one, or with
// one that is empty or absurd, are not filtered.
bool UsableBox(fz_rect box) {
  // The box is in the font's own units, before trm scales it to the text size, so the limit of 16
  // does not depend on the zoom. The strict comparisons also reject a box without width or height.
  return std::isfinite(box.x0) && std::isfinite(box.y0) && std::isfinite(box.x1) && std::isfinite(box.y1) &&
         box.x1 > box.x0 && box.y1 > box.y0 && box.y1 - box.y0 < 16 && box.x1 - box.x0 < 16;
}

// Works in two passes: the first counts the glyphs that reach the band, and only a mixed result
// pays for the second, which builds a smaller text object. Colour, alpha and ctm go on as they
// came.
void FillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
              const float* color, float alpha, fz_color_params params) {
  const fz_rect band = Self(dev)->band;
  // The picture guard's case: no glyph can be left out, so the per-glyph tests are skipped.
  if (fz_is_infinite_rect(band)) {
    fz_fill_text(ctx, Target(dev), text, ctm, cs, color, alpha, params);
    return;
  }
  // Count first: most text objects lie wholly inside or wholly outside.
  int kept = 0, all = 0;
  // A text object is a linked list of spans with one font and one matrix each, so the box is
  // looked up once per span.
  for (const fz_text_span* span = text->head; span != nullptr; span = span->next) {
    const fz_rect box = fz_font_bbox(ctx, span->font);
    const bool usable = UsableBox(box);
    for (int i = 0; i < span->len; ++i) {
      ++all;
      // A glyph whose box cannot be relied on counts as kept, so doubt leads to drawing it.
      if (!usable || ReachesBand(box, span->trm, span->items[i].x, span->items[i].y, ctm, band)) ++kept;
    }
  }
  // A fill leaves nothing open on the target, so the whole call can be dropped without a later
  // call missing it.
  if (kept == 0) return;
  if (kept == all) {
    fz_fill_text(ctx, Target(dev), text, ctm, cs, color, alpha, params);
    return;
  }
  // Made before fz_try: if this raises, there is nothing to drop yet, and part is not assigned
  // again inside the block.
  fz_text* part = fz_new_text(ctx);
  fz_try(ctx) {
    for (const fz_text_span* span = text->head; span != nullptr; span = span->next) {
      const fz_rect box = fz_font_bbox(ctx, span->font);
      const bool usable = UsableBox(box);
      for (int i = 0; i < span->len; ++i) {
        const fz_text_item& item = span->items[i];
        if (item.gid < 0) continue;  // carries text only, draws nothing
        // Must stay the same test as in the counting pass, or the shortcuts above would decide by
        // a different set of glyphs than is drawn here.
        if (usable && !ReachesBand(box, span->trm, item.x, item.y, ctm, band)) continue;
        fz_matrix trm = span->trm;
        trm.e = item.x;
        trm.f = item.y;
        // Glyphs are added in their original order, so overlapping ones still paint in the same
        // sequence.
        fz_show_glyph(ctx, part, span->font, trm, item.gid, item.ucs, span->wmode, span->bidi_level,
                      static_cast<fz_bidi_direction>(span->markup_dir),
                      static_cast<fz_text_language>(span->language));
      }
    }
    fz_fill_text(ctx, Target(dev), part, ctm, cs, color, alpha, params);
  }
  // Runs after success and failure alike. The block must not be left by return, which would skip
  // this and upset the engine's error stack.
  fz_always(ctx) { fz_drop_text(ctx, part); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// Everything else, unchanged.
void FillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_colorspace* cs,
              const float* color, float alpha, fz_color_params params) {
  fz_fill_path(ctx, Target(dev), path, evenOdd, ctm, cs, color, alpha, params);
}
void StrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm,
                fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
  fz_stroke_path(ctx, Target(dev), path, stroke, ctm, cs, color, alpha, params);
}
void ClipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_rect scissor) {
  fz_clip_path(ctx, Target(dev), path, evenOdd, ctm, scissor);
}
void ClipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                    fz_matrix ctm, fz_rect scissor) {
  fz_clip_stroke_path(ctx, Target(dev), path, stroke, ctm, scissor);
}
// Stroked text goes through whole: the font box does not account for the line width, so
// ReachesBand could not judge it.
void StrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm,
                fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
  fz_stroke_text(ctx, Target(dev), text, stroke, ctm, cs, color, alpha, params);
}
// Passed on even when every glyph lies outside the band, because the matching PopClip is forwarded
// regardless and the target's clip stack must balance.
void ClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect scissor) {
  fz_clip_text(ctx, Target(dev), text, ctm, scissor);
}
void ClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                    fz_matrix ctm, fz_rect scissor) {
  fz_clip_stroke_text(ctx, Target(dev), text, stroke, ctm, scissor);
}
void IgnoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  fz_ignore_text(ctx, Target(dev), text, ctm);
}
void FillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha, fz_color_params params) {
  fz_fill_shade(ctx, Target(dev), shade, ctm, alpha, params);
}
// Pictures: one at a time where their decoders share state.
void FillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha, fz_color_params params) {
  tov::engine::WithPictureDecoding(ctx, image, [&] { fz_fill_image(ctx, Target(dev), image, ctm, alpha, params); });
}
void FillImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace* cs,
                   const float* color, float alpha, fz_color_params params) {
  tov::engine::WithPictureDecoding(
      ctx, image, [&] { fz_fill_image_mask(ctx, Target(dev), image, ctm, cs, color, alpha, params); });
}
// The guard covers setting up the clip, where the mask picture is needed, and not the drawing done
// until the matching pop.
void ClipImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect scissor) {
  tov::engine::WithPictureDecoding(ctx, image,
                                   [&] { fz_clip_image_mask(ctx, Target(dev), image, ctm, scissor); });
}
void PopClip(fz_context* ctx, fz_device* dev) { fz_pop_clip(ctx, Target(dev)); }
void BeginMask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity, fz_colorspace* cs, const float* bc,
               fz_color_params params) {
  fz_begin_mask(ctx, Target(dev), area, luminosity, cs, bc, params);
}
void EndMask(fz_context* ctx, fz_device* dev) { fz_end_mask(ctx, Target(dev)); }
void BeginGroup(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* cs, int isolated, int knockout,
                int blendmode, float alpha) {
  fz_begin_group(ctx, Target(dev), area, cs, isolated, knockout, blendmode, alpha);
}
void EndGroup(fz_context* ctx, fz_device* dev) { fz_end_group(ctx, Target(dev)); }
// The result has to come back from the target: nonzero tells the list that the target already
// holds this cell, so its contents are not replayed.
int BeginTile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xstep, float ystep, fz_matrix ctm,
              int id) {
  return fz_begin_tile_id(ctx, Target(dev), area, view, xstep, ystep, ctm, id);
}
void EndTile(fz_context* ctx, fz_device* dev) { fz_end_tile(ctx, Target(dev)); }
void RenderFlags(fz_context* ctx, fz_device* dev, int set, int clear) { fz_render_flags(ctx, Target(dev), set, clear); }
void SetDefaultColorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* cs) {
  fz_set_default_colorspaces(ctx, Target(dev), cs);
}
void BeginLayer(fz_context* ctx, fz_device* dev, const char* name) { fz_begin_layer(ctx, Target(dev), name); }
void EndLayer(fz_context* ctx, fz_device* dev) { fz_end_layer(ctx, Target(dev)); }

}  // namespace

// The caller owns the returned device and closes and drops it apart from target. The pointer
// returned is that of super, which Self turns back into the BandFilter.
fz_device* NewBandFilterDevice(fz_context* ctx, fz_device* target, fz_rect band) {
  BandFilter* dev = fz_new_derived_device(ctx, BandFilter);
  dev->target = target;
  dev->band = band;
  // The target's hints (what it can take, what it wants the list to skip)
  // are the filter's too, with its calls.
  TOV_SET_FORWARDING_CALLS(&dev->super, target);
  return &dev->super;
}

fz_device* NewPictureGuardDevice(fz_context* ctx, fz_device* target) {
  // The infinite rectangle sends FillText down its early branch, which leaves the picture
  // callbacks as the only ones that do more than forward.
  return NewBandFilterDevice(ctx, target, fz_infinite_rect);
}

}  // namespace tov::page
