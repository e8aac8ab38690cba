// SPDX-License-Identifier: AGPL-3.0-or-later
#include "page/tee_device.h"

#include "page/forwarding_device.h"

namespace tov::page {

namespace {

// Carries no drawing state of its own, just the two targets. A handler gets the plain fz_device
// pointer, casts it back to Tee and repeats the call on both targets, so the clip, mask, group and
// tile nesting lives in the targets and stays equal in both.
struct Tee {
  fz_device super;  // first: the engine sees a plain device
  // Borrowed, like second: no reference is taken or dropped here, so both devices have to outlive
  // the last call made on the tee.
  fz_device* first;
  fz_device* second;
};

// Valid because super is the first member of a standard-layout struct, so the engine's pointer and
// the Tee share one address. A field put before super would break this cast.
Tee* Self(fz_device* dev) { return reinterpret_cast<Tee*>(dev); }

// Each call goes to both devices, with the same arguments.
#define TOV_TEE(call, ...)                \
  do {                                    \
    call(ctx, Self(dev)->first, __VA_ARGS__);  \
    call(ctx, Self(dev)->second, __VA_ARGS__); \
  } while (0)
// A separate form for calls without further arguments: an empty __VA_ARGS__ in TOV_TEE would leave
// a trailing comma in the call, which does not compile. In both forms an engine error raised by
// the first device jumps out before the second gets the call.
#define TOV_TEE0(call)              \
  do {                              \
    call(ctx, Self(dev)->first);    \
    call(ctx, Self(dev)->second);   \
  } while (0)

// The targets are called through the engine's public functions, not through their function
// pointers: those functions skip a call that a device does not implement, so either target may
// handle just a part of the calls.
void FillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_colorspace* cs,
              const float* color, float alpha, fz_color_params params) {
  TOV_TEE(fz_fill_path, path, evenOdd, ctm, cs, color, alpha, params);
}
void StrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm,
                fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
  TOV_TEE(fz_stroke_path, path, stroke, ctm, cs, color, alpha, params);
}
// Opens a clip level in both targets; the PopClip that ends it has to reach both as well, or their
// clip stacks would drift apart.
void ClipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_rect scissor) {
  TOV_TEE(fz_clip_path, path, evenOdd, ctm, scissor);
}
void ClipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                    fz_matrix ctm, fz_rect scissor) {
  TOV_TEE(fz_clip_stroke_path, path, stroke, ctm, scissor);
}
void FillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
              const float* color, float alpha, fz_color_params params) {
  TOV_TEE(fz_fill_text, text, ctm, cs, color, alpha, params);
}
void StrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm,
                fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
  TOV_TEE(fz_stroke_text, text, stroke, ctm, cs, color, alpha, params);
}
void ClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect scissor) {
  TOV_TEE(fz_clip_text, text, ctm, scissor);
}
void ClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                    fz_matrix ctm, fz_rect scissor) {
  TOV_TEE(fz_clip_stroke_text, text, stroke, ctm, scissor);
}
// Invisible text paints nothing, but a device that collects text needs it, so it is passed on like
// the rest.
void IgnoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  TOV_TEE(fz_ignore_text, text, ctm);
}
void FillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha, fz_color_params params) {
  TOV_TEE(fz_fill_shade, shade, ctm, alpha, params);
}
void FillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha, fz_color_params params) {
  TOV_TEE(fz_fill_image, image, ctm, alpha, params);
}
void FillImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace* cs,
                   const float* color, float alpha, fz_color_params params) {
  TOV_TEE(fz_fill_image_mask, image, ctm, cs, color, alpha, params);
}
void ClipImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect scissor) {
  TOV_TEE(fz_clip_image_mask, image, ctm, scissor);
}
void PopClip(fz_context* ctx, fz_device* dev) { TOV_TEE0(fz_pop_clip); }
void BeginMask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity, fz_colorspace* cs, const float* bc,
               fz_color_params params) {
  TOV_TEE(fz_begin_mask, area, luminosity, cs, bc, params);
}
// Ends the definition of the mask, not its effect: the mask then acts as a clip on what follows
// until a PopClip.
void EndMask(fz_context* ctx, fz_device* dev) { TOV_TEE0(fz_end_mask); }
void BeginGroup(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* cs, int isolated, int knockout,
                int blendmode, float alpha) {
  TOV_TEE(fz_begin_group, area, cs, isolated, knockout, blendmode, alpha);
}
void EndGroup(fz_context* ctx, fz_device* dev) { TOV_TEE0(fz_end_group); }
int BeginTile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xstep, float ystep, fz_matrix ctm,
              int id) {
  // The first device's answer (a cached tile: no contents follow) holds for
  // both: the second only watches.
  const int cached = fz_begin_tile_id(ctx, Self(dev)->first, area, view, xstep, ystep, ctm, id);
  // The answer is dropped, but the call is needed: EndTile goes to both targets, so the second
  // must have a tile open. When the first answers that the tile is cached, the second gets a begin
  // and an end with no contents between them.
  fz_begin_tile_id(ctx, Self(dev)->second, area, view, xstep, ystep, ctm, id);
  return cached;
}
void EndTile(fz_context* ctx, fz_device* dev) { TOV_TEE0(fz_end_tile); }
void RenderFlags(fz_context* ctx, fz_device* dev, int set, int clear) { TOV_TEE(fz_render_flags, set, clear); }
void SetDefaultColorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* cs) {
  TOV_TEE(fz_set_default_colorspaces, cs);
}
void BeginLayer(fz_context* ctx, fz_device* dev, const char* name) { TOV_TEE(fz_begin_layer, name); }
void EndLayer(fz_context* ctx, fz_device* dev) { TOV_TEE0(fz_end_layer); }

#undef TOV_TEE
#undef TOV_TEE0

}  // namespace

// The device is allocated by the engine with Tee's size and returned as its super member. The
// handlers of this file are used nowhere but in the macro below, which puts them in place, so
// their names and signatures have to fit it.
fz_device* NewTeeDevice(fz_context* ctx, fz_device* first, fz_device* second) {
  Tee* dev = fz_new_derived_device(ctx, Tee);
  dev->first = first;
  dev->second = second;
  TOV_SET_FORWARDING_CALLS(&dev->super, first);
  return &dev->super;
}

}  // namespace tov::page
