// SPDX-License-Identifier: AGPL-3.0-or-later
#include "page/colour_probe.h"

#include <cmath>

#include "page/list_probe.h"

namespace tov::page {

namespace {

// Learns whether a drawing paints colour by receiving the engine's drawing calls and drawing
// nothing. The callbacks for marks test their colour or colour space, those for groups and default
// spaces test what would change the greys, and the first that fails sets found, which then stays
// set. With a cookie the replay is also aborted; without one the calls keep coming and the caller
// reads the flag afterwards. Marks between BeginMask and EndMask are passed over while maskDepth
// is above zero.
struct Probe {
  fz_device super;    // first: the engine sees a plain device
  fz_cookie* cookie;  // null beside an interpretation, which goes on
  int maskDepth;      // inside this many soft masks' definitions
  bool found;
};

// Valid only for a device made by NewProbe, and only while super stays the first member, so that
// both pointers hold one address.
Probe* Of(fz_device* dev) { return reinterpret_cast<Probe*>(dev); }

void Found(fz_device* dev) {
  Probe* probe = Of(dev);
  probe->found = true;
  if (probe->cookie != nullptr) probe->cookie->abort = 1;  // the replay stops at the next command
}

// A null space is not grey here, so a picture or shading without a colour space counts as colour.
bool GreySpace(fz_context* ctx, fz_colorspace* cs) {
  return cs != nullptr && fz_colorspace_type(ctx, cs) == FZ_COLORSPACE_GRAY;
}

// Within a 1024th of a sample: the same byte either way.
bool Same(float a, float b) { return std::fabs(a - b) <= 1.0f / 1024; }

// Whether the engine draws color in cs as one grey in both drawings.
bool GreyColour(fz_context* ctx, fz_colorspace* cs, const float* color, fz_color_params params) {
  if (cs == nullptr) return false;
  if (cs == fz_device_gray(ctx)) return true;
  // Equal components need no conversion and read the same in either order: (0.5, 0.5, 0.5) is
  // grey, while (0.5, 0.5, 0.6) is not, as 0.1 exceeds 1/1024.
  if (cs == fz_device_rgb(ctx) || cs == fz_device_bgr(ctx))
    return Same(color[0], color[1]) && Same(color[1], color[2]);
  float grey[FZ_MAX_COLORS] = {0};
  float rgb[FZ_MAX_COLORS] = {0};
  fz_convert_color(ctx, cs, color, fz_device_gray(ctx), grey, nullptr, params);
  fz_convert_color(ctx, cs, color, fz_device_rgb(ctx), rgb, nullptr, params);
  // Equal RGB samples alone are not enough: if they came out as 0.50 and the direct grey as 0.52,
  // the two drawings would differ, so that counts as colour.
  return Same(rgb[0], rgb[1]) && Same(rgb[1], rgb[2]) && Same(grey[0], rgb[1]);
}

void Colour(fz_context* ctx, fz_device* dev, fz_colorspace* cs, const float* color, fz_color_params params) {
  // The cheap tests come first, so that once colour is found, or inside a mask, no mark costs two
  // colour conversions.
  if (Of(dev)->maskDepth == 0 && !Of(dev)->found && !GreyColour(ctx, cs, color, params)) Found(dev);
}

void Space(fz_context* ctx, fz_device* dev, fz_colorspace* cs) {
  if (Of(dev)->maskDepth == 0 && !GreySpace(ctx, cs)) Found(dev);
}

void FillPath(fz_context* ctx, fz_device* dev, const fz_path*, int, fz_matrix, fz_colorspace* cs, const float* color,
              float, fz_color_params params) {
  Colour(ctx, dev, cs, color, params);
}

void StrokePath(fz_context* ctx, fz_device* dev, const fz_path*, const fz_stroke_state*, fz_matrix, fz_colorspace* cs,
                const float* color, float, fz_color_params params) {
  Colour(ctx, dev, cs, color, params);
}

// Type3 glyphs that draw in colours of their own (d0), or whose kind the
// font does not say, count as colour; uncoloured ones (d1) are masks in the
// text's colour.
void Type3Glyphs(fz_device* dev, const fz_text* text) {
  if (Of(dev)->maskDepth != 0) return;
  for (const fz_text_span* span = text->head; span != nullptr && !Of(dev)->found; span = span->next) {
    const fz_font* font = span->font;
    if (font == nullptr || font->t3procs == nullptr) continue;
    for (int i = 0; i < span->len; ++i) {
      const int gid = span->items[i].gid;
      if (gid < 0 || gid > 255) continue;
      // Without a flags table the value is 0, which lacks the mask bit and so counts as colour.
      const unsigned flags = font->t3flags != nullptr ? font->t3flags[gid] : 0u;
      if ((flags & FZ_DEVFLAG_MASK) == 0 || (flags & FZ_DEVFLAG_COLOR) != 0) {
        Found(dev);
        return;
      }
    }
  }
}

void FillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix, fz_colorspace* cs, const float* color,
              float, fz_color_params params) {
  Colour(ctx, dev, cs, color, params);
  Type3Glyphs(dev, text);
}

void StrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix,
                fz_colorspace* cs, const float* color, float, fz_color_params params) {
  Colour(ctx, dev, cs, color, params);
  Type3Glyphs(dev, text);
}

void FillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix, float, fz_color_params) {
  Space(ctx, dev, shade->colorspace);
}

void FillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix, float, fz_color_params) {
  Space(ctx, dev, image->colorspace);
}

// The picture only gives the shape; the paint is the colour passed in, so that is what is tested.
void FillImageMask(fz_context* ctx, fz_device* dev, fz_image*, fz_matrix, fz_colorspace* cs, const float* color, float,
                   fz_color_params params) {
  Colour(ctx, dev, cs, color, params);
}

// A depth rather than a flag, because a mask's definition may hold another mask: the inner EndMask
// takes 2 to 1 and marks stay ignored.
void BeginMask(fz_context*, fz_device* dev, fz_rect, int, fz_colorspace*, const float*, fz_color_params) {
  ++Of(dev)->maskDepth;
}

void EndMask(fz_context*, fz_device* dev) {
  // An unmatched end must not take the depth to -1, since every test for 0 would then fail and
  // later colour would be missed.
  if (Of(dev)->maskDepth > 0) --Of(dev)->maskDepth;
}

void BeginGroup(fz_context*, fz_device* dev, fz_rect, fz_colorspace*, int, int, int blendmode, float) {
  // The mask strips the isolated and knockout bits from the mode; the comparison relies on the
  // non-separable modes being numbered from hue upwards.
  if (Of(dev)->maskDepth == 0 && (blendmode & FZ_BLEND_MODEMASK) >= FZ_BLEND_HUE) Found(dev);
}

// Tested by pointer, and inside a mask's definition too, unlike the marks.
void SetDefaultColorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* cs) {
  if (cs == nullptr) return;
  if (fz_default_gray(ctx, cs) != fz_device_gray(ctx) || fz_default_rgb(ctx, cs) != fz_device_rgb(ctx) ||
      fz_default_cmyk(ctx, cs) != fz_device_cmyk(ctx) || fz_default_output_intent(ctx, cs) != nullptr)
    Found(dev);
}

Probe* NewProbe(fz_context* ctx, fz_cookie* cookie) {
  Probe* probe = fz_new_derived_device(ctx, Probe);
  probe->cookie = cookie;
  probe->maskDepth = 0;
  probe->found = false;
  probe->super.fill_path = FillPath;
  probe->super.stroke_path = StrokePath;
  probe->super.fill_text = FillText;
  probe->super.stroke_text = StrokeText;
  probe->super.fill_shade = FillShade;
  probe->super.fill_image = FillImage;
  probe->super.fill_image_mask = FillImageMask;
  probe->super.begin_mask = BeginMask;
  probe->super.end_mask = EndMask;
  probe->super.begin_group = BeginGroup;
  probe->super.set_default_colorspaces = SetDefaultColorspaces;
  return probe;
}

}  // namespace

// No cookie is given, because aborting at the first colour would also cut short the interpretation
// that feeds the list device.
fz_device* NewColourProbeDevice(fz_context* ctx) { return &NewProbe(ctx, nullptr)->super; }

bool ColourProbeFound(fz_device* probe) noexcept { return probe != nullptr && Of(probe)->found; }

bool PaintsColour(fz_context* ctx, fz_display_list* list) noexcept {
  // A list that cannot be replayed to its end is taken to be colour.
  return ProbeList<Probe>(ctx, list, [&](fz_cookie* cookie) { return NewProbe(ctx, cookie); });
}

}  // namespace tov::page
