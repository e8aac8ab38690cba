// SPDX-License-Identifier: AGPL-3.0-or-later
#include "page/list_bytes.h"

#include <cstring>
#include <unordered_set>

#include "engine/engine_call.h"

namespace tov::page {

namespace {

// The count, and the objects already counted (a list refers to a text, a
// picture or a stroke state as often as it draws it).
struct Tally {
  // Running total. It only grows, so a replay cut short leaves the sum of what was met before it
  // stopped.
  size_t bytes = 0;
  // One set serves texts, stroke states, shadings and images alike. Addresses are enough as keys
  // because the list keeps these objects alive during the replay, so no address is reused.
  std::unordered_set<const void*> seen;

  // True the first time object is met. Out of memory for the set: counted
  // again, which errs on the large side.
  bool First(const void* object) noexcept {
    // Null counts as already met, so callers that return on false never dereference it.
    if (object == nullptr) return false;
    // The handlers are called from the engine's C code, which a C++ exception must not cross, so
    // it ends here.
    try {
      return seen.insert(object).second;
    } catch (...) {
      return true;
    }
  }
};

// The engine allocates and frees this as plain memory and runs no constructor or destructor. The
// tally with its set therefore lives outside and is only pointed to.
struct Counter {
  fz_device super;  // first: the engine sees a plain device
  Tally* tally;
};

// The cast holds only while super is the first member of Counter.
Tally& Of(fz_device* dev) { return *reinterpret_cast<Counter*>(dev)->tally; }

// Each handler set in ListBytes comes through here once per command, directly or through Path,
// Text or Image.
void Node(fz_device* dev) { Of(dev).bytes += kListNodeBytes; }

// Paths skip the seen set: the size is added for every command that carries one.
void Path(fz_device* dev, const fz_path* path) {
  Node(dev);
  if (path != nullptr) Of(dev).bytes += static_cast<size_t>(fz_packed_path_size(path));
}

// Adds no node, since the Path or Text call before it has already counted the command.
void Stroke(fz_device* dev, const fz_stroke_state* stroke) {
  if (!Of(dev).First(stroke)) return;
  // The struct has room for 32 dashes; only those beyond are extra. With dash_len 40, 8 floats or
  // 32 bytes are added.
  const int dashes = stroke->dash_len > 32 ? stroke->dash_len - 32 : 0;
  Of(dev).bytes += sizeof(fz_stroke_state) + static_cast<size_t>(dashes) * sizeof(float);
}

// A text drawn twice costs two nodes (64 bytes) but its spans only once.
void Text(fz_device* dev, const fz_text* text) {
  Node(dev);
  if (!Of(dev).First(text)) return;
  Tally& tally = Of(dev);
  tally.bytes += sizeof(fz_text);
  // Counts each span's allocated capacity, not the glyphs in use: a span with room for 16 items
  // and 3 filled counts 16.
  for (const fz_text_span* span = text->head; span != nullptr; span = span->next)
    tally.bytes += sizeof(fz_text_span) + static_cast<size_t>(span->cap > 0 ? span->cap : 0) * sizeof(fz_text_item);
}

void Image(fz_context* ctx, fz_device* dev, fz_image* image) {
  Node(dev);
  if (Of(dev).First(image)) Of(dev).bytes += fz_image_size(ctx, image);
}

void FillPath(fz_context*, fz_device* dev, const fz_path* path, int, fz_matrix, fz_colorspace*, const float*, float,
              fz_color_params) {
  Path(dev, path);
}

void StrokePath(fz_context*, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke, fz_matrix,
                fz_colorspace*, const float*, float, fz_color_params) {
  Path(dev, path);
  Stroke(dev, stroke);
}

void ClipPath(fz_context*, fz_device* dev, const fz_path* path, int, fz_matrix, fz_rect) { Path(dev, path); }

void ClipStrokePath(fz_context*, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke, fz_matrix,
                    fz_rect) {
  Path(dev, path);
  Stroke(dev, stroke);
}

void FillText(fz_context*, fz_device* dev, const fz_text* text, fz_matrix, fz_colorspace*, const float*, float,
              fz_color_params) {
  Text(dev, text);
}

void StrokeText(fz_context*, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke, fz_matrix,
                fz_colorspace*, const float*, float, fz_color_params) {
  Text(dev, text);
  Stroke(dev, stroke);
}

void ClipText(fz_context*, fz_device* dev, const fz_text* text, fz_matrix, fz_rect) { Text(dev, text); }

void ClipStrokeText(fz_context*, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke, fz_matrix,
                    fz_rect) {
  Text(dev, text);
  Stroke(dev, stroke);
}

void IgnoreText(fz_context*, fz_device* dev, const fz_text* text, fz_matrix) { Text(dev, text); }

void FillShade(fz_context*, fz_device* dev, fz_shade* shade, fz_matrix, float, fz_color_params) {
  Node(dev);
  if (!Of(dev).First(shade)) return;
  Of(dev).bytes += sizeof(fz_shade);
  // Not every shading carries a data buffer, so both levels are checked.
  if (shade->buffer != nullptr && shade->buffer->buffer != nullptr) Of(dev).bytes += shade->buffer->buffer->len;
}

void FillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix, float, fz_color_params) {
  Image(ctx, dev, image);
}

void FillImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix, fz_colorspace*, const float*, float,
                   fz_color_params) {
  Image(ctx, dev, image);
}

void ClipImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix, fz_rect) { Image(ctx, dev, image); }

void PopClip(fz_context*, fz_device* dev) { Node(dev); }

void BeginMask(fz_context*, fz_device* dev, fz_rect, int, fz_colorspace*, const float*, fz_color_params) { Node(dev); }

void EndMask(fz_context*, fz_device* dev) { Node(dev); }

void BeginGroup(fz_context*, fz_device* dev, fz_rect, fz_colorspace*, int, int, int, float) { Node(dev); }

void EndGroup(fz_context*, fz_device* dev) { Node(dev); }

// A non-zero result would tell the replay that the tile is cached, and the commands inside it
// would be skipped uncounted.
int BeginTile(fz_context*, fz_device* dev, fz_rect, fz_rect, float, float, fz_matrix, int) {
  Node(dev);
  return 0;  // the tile's contents are replayed: they are in the list
}

void EndTile(fz_context*, fz_device* dev) { Node(dev); }

void RenderFlags(fz_context*, fz_device* dev, int, int) { Node(dev); }

void DefaultColorspaces(fz_context*, fz_device* dev, fz_default_colorspaces*) { Node(dev); }

void BeginLayer(fz_context*, fz_device* dev, const char* name) {
  Node(dev);
  // The name is added for each layer with its terminator: "Text" adds 5 bytes to the node's 32.
  if (name != nullptr) Of(dev).bytes += std::strlen(name) + 1;
}

void EndLayer(fz_context*, fz_device* dev) { Node(dev); }

}  // namespace

size_t ListBytes(fz_context* ctx, fz_display_list* list) noexcept {
  if (list == nullptr) return 0;
  // Declared outside the engine call so that it outlives the device and still holds the partial
  // sum after an error.
  Tally tally;
  Counter* counter = nullptr;
  EngineTry(
      ctx,
      [&] {
        counter = fz_new_derived_device(ctx, Counter);
        counter->tally = &tally;
        fz_device* dev = &counter->super;
        // The engine passes over a slot left null, so a command without a handler here would not
        // even count its node.
        dev->fill_path = FillPath;
        dev->stroke_path = StrokePath;
        dev->clip_path = ClipPath;
        dev->clip_stroke_path = ClipStrokePath;
        dev->fill_text = FillText;
        dev->stroke_text = StrokeText;
        dev->clip_text = ClipText;
        dev->clip_stroke_text = ClipStrokeText;
        dev->ignore_text = IgnoreText;
        dev->fill_shade = FillShade;
        dev->fill_image = FillImage;
        dev->fill_image_mask = FillImageMask;
        dev->clip_image_mask = ClipImageMask;
        dev->pop_clip = PopClip;
        dev->begin_mask = BeginMask;
        dev->end_mask = EndMask;
        dev->begin_group = BeginGroup;
        dev->end_group = EndGroup;
        dev->begin_tile = BeginTile;
        dev->end_tile = EndTile;
        dev->render_flags = RenderFlags;
        dev->set_default_colorspaces = DefaultColorspaces;
        dev->begin_layer = BeginLayer;
        dev->end_layer = EndLayer;
        // The infinite rectangle keeps commands from being left out for their position, and
        // without a cookie nothing aborts the replay.
        fz_run_display_list(ctx, list, dev, fz_identity, fz_infinite_rect, nullptr);
        fz_close_device(ctx, dev);
      },
      [&] {
        // Still null if the device could not be made; the result is then 0.
        if (counter != nullptr) fz_drop_device(ctx, &counter->super);
      });
  return tally.bytes;
}

}  // namespace tov::page
