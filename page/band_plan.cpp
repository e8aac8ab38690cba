// SPDX-License-Identifier: AGPL-3.0-or-later
#include "page/band_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "engine/engine_call.h"

namespace tov::page {

namespace {

// Glyphs the engine draws from its glyph cache, whole: those up to this size
// in device pixels (the engine caches up to 256; kept below that so that a
// rounding of the size never puts a glyph on the other side).
constexpr float kCachedGlyphPixels = 200;
// Rows either side of what a blocked thing covers that stay uncut too
// (anti-aliasing reaches a little beyond a shape's bounds).
constexpr int kMarginRows = 2;

// What the replay collects: row spans (device space) that no band edge may
// cross, within the current clip.
struct Collected {
  std::vector<std::pair<float, float>> spans;  // [y0, y1]
  std::vector<fz_rect> clips;                  // the clip stack's bounds
  int inTile = 0;                              // inside a tiling's cell: its own space
  bool everything = false;                     // some span had no finite bound
};

struct Planner {
  fz_device super;  // first: the engine sees a plain device
  Collected* out;
};

Collected& Out(fz_device* dev) { return *reinterpret_cast<Planner*>(dev)->out; }

void Block(Collected& c, fz_rect r) {
  if (c.inTile > 0) return;
  if (!c.clips.empty()) r = fz_intersect_rect(r, c.clips.back());
  if (fz_is_empty_rect(r)) return;
  if (!std::isfinite(r.y0) || !std::isfinite(r.y1) || fz_is_infinite_rect(r)) {
    c.everything = true;
    return;
  }
  c.spans.emplace_back(r.y0, r.y1);
}

void BlockRows(Collected& c, float y0, float y1) {
  Block(c, fz_make_rect(-1e9f, std::min(y0, y1), 1e9f, std::max(y0, y1)));
}

// The edges of a filled or clipping path: a segment that is neither upright
// nor level blocks the rows it spans; a curve blocks the rows of its control
// points (it is flattened into segments inside them). Every subpath is
// closed, as the rasteriser closes it.
struct EdgeWalk {
  Collected* out;
  fz_matrix ctm;
  fz_point start;
  fz_point at;
  bool open = false;
};

void Segment(EdgeWalk& w, fz_point a, fz_point b) {
  if (a.x == b.x || a.y == b.y) return;
  BlockRows(*w.out, a.y, b.y);
}

void CloseSubpath(EdgeWalk& w) {
  if (w.open) Segment(w, w.at, w.start);
  w.open = false;
  w.at = w.start;
}

void WalkMoveTo(fz_context*, void* arg, float x, float y) {
  EdgeWalk& w = *static_cast<EdgeWalk*>(arg);
  CloseSubpath(w);
  w.start = w.at = fz_transform_point(fz_make_point(x, y), w.ctm);
}

void WalkLineTo(fz_context*, void* arg, float x, float y) {
  EdgeWalk& w = *static_cast<EdgeWalk*>(arg);
  const fz_point p = fz_transform_point(fz_make_point(x, y), w.ctm);
  Segment(w, w.at, p);
  w.at = p;
  w.open = true;
}

void WalkCurveTo(fz_context*, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
  EdgeWalk& w = *static_cast<EdgeWalk*>(arg);
  const fz_point p1 = fz_transform_point(fz_make_point(x1, y1), w.ctm);
  const fz_point p2 = fz_transform_point(fz_make_point(x2, y2), w.ctm);
  const fz_point p3 = fz_transform_point(fz_make_point(x3, y3), w.ctm);
  const bool upright = w.at.x == p1.x && p1.x == p2.x && p2.x == p3.x;
  const bool level = w.at.y == p1.y && p1.y == p2.y && p2.y == p3.y;
  if (!upright && !level) {
    BlockRows(*w.out, std::min({w.at.y, p1.y, p2.y, p3.y}), std::max({w.at.y, p1.y, p2.y, p3.y}));
  }
  w.at = p3;
  w.open = true;
}

void WalkClose(fz_context*, void* arg) { CloseSubpath(*static_cast<EdgeWalk*>(arg)); }

void BlockEdges(fz_context* ctx, Collected& c, const fz_path* path, fz_matrix ctm) {
  if (c.inTile > 0) return;
  static const fz_path_walker walker = {WalkMoveTo, WalkLineTo, WalkCurveTo, WalkClose,
                                        nullptr,    nullptr,    nullptr,     nullptr};
  EdgeWalk w;
  w.out = &c;
  w.ctm = ctm;
  w.start = w.at = fz_make_point(0, 0);
  fz_walk_path(ctx, path, &walker, &w);
  CloseSubpath(w);
}

// Whether the engine draws every glyph of text from its glyph cache: no
// Type3 glyph (those may be drawn straight onto the page) and none larger
// than the cache takes.
bool AllGlyphsCached(fz_context* ctx, const fz_text* text, fz_matrix ctm) {
  for (const fz_text_span* span = text->head; span != nullptr; span = span->next) {
    if (fz_font_t3_procs(ctx, span->font) != nullptr) return false;
    if (fz_matrix_expansion(fz_concat(span->trm, ctm)) > kCachedGlyphPixels) return false;
  }
  return true;
}

void PushClip(Collected& c, fz_rect r) {
  if (!c.clips.empty()) r = fz_intersect_rect(r, c.clips.back());
  c.clips.push_back(r);
}

void FillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int, fz_matrix ctm, fz_colorspace*, const float*,
              float, fz_color_params) {
  BlockEdges(ctx, Out(dev), path, ctm);
}
void StrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm,
                fz_colorspace*, const float*, float, fz_color_params) {
  Block(Out(dev), fz_bound_path(ctx, path, stroke, ctm));
}
void ClipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int, fz_matrix ctm, fz_rect) {
  BlockEdges(ctx, Out(dev), path, ctm);
  PushClip(Out(dev), fz_bound_path(ctx, path, nullptr, ctm));
}
void ClipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                    fz_matrix ctm, fz_rect) {
  const fz_rect r = fz_bound_path(ctx, path, stroke, ctm);
  Block(Out(dev), r);
  PushClip(Out(dev), r);
}
void FillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace*, const float*,
              float, fz_color_params) {
  if (!AllGlyphsCached(ctx, text, ctm)) Block(Out(dev), fz_bound_text(ctx, text, nullptr, ctm));
}
void StrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm,
                fz_colorspace*, const float*, float, fz_color_params) {
  Block(Out(dev), fz_bound_text(ctx, text, stroke, ctm));
}
void ClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect) {
  const fz_rect r = fz_bound_text(ctx, text, nullptr, ctm);
  if (!AllGlyphsCached(ctx, text, ctm)) Block(Out(dev), r);
  PushClip(Out(dev), r);
}
void ClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                    fz_matrix ctm, fz_rect) {
  const fz_rect r = fz_bound_text(ctx, text, stroke, ctm);
  Block(Out(dev), r);
  PushClip(Out(dev), r);
}
void FillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float, fz_color_params) {
  Block(Out(dev), fz_bound_shade(ctx, shade, ctm));
}
void FillImage(fz_context*, fz_device* dev, fz_image*, fz_matrix ctm, float, fz_color_params) {
  Block(Out(dev), fz_transform_rect(fz_unit_rect, ctm));
}
void FillImageMask(fz_context*, fz_device* dev, fz_image*, fz_matrix ctm, fz_colorspace*, const float*, float,
                   fz_color_params) {
  Block(Out(dev), fz_transform_rect(fz_unit_rect, ctm));
}
void ClipImageMask(fz_context*, fz_device* dev, fz_image*, fz_matrix ctm, fz_rect) {
  const fz_rect r = fz_transform_rect(fz_unit_rect, ctm);
  Block(Out(dev), r);
  PushClip(Out(dev), r);
}
void PopClip(fz_context*, fz_device* dev) {
  Collected& c = Out(dev);
  if (!c.clips.empty()) c.clips.pop_back();
}
void BeginMask(fz_context*, fz_device* dev, fz_rect area, int, fz_colorspace*, const float*, fz_color_params) {
  // The mask's contents, then what it masks, until the matching pop.
  PushClip(Out(dev), area);
}
int BeginTile(fz_context*, fz_device* dev, fz_rect area, fz_rect, float, float, fz_matrix ctm, int) {
  Collected& c = Out(dev);
  Block(c, fz_transform_rect(area, ctm));
  ++c.inTile;
  return 0;  // replay the cell: its clips must balance
}
void EndTile(fz_context*, fz_device* dev) {
  Collected& c = Out(dev);
  if (c.inTile > 0) --c.inTile;
}

// Picks the cuts: near each evenly spaced row, the nearest row that nothing
// blocks, keeping every band at least minRows high.
std::vector<int> PickCuts(const Collected& c, fz_irect area, int bands, int minRows) {
  const int height = area.y1 - area.y0;
  std::vector<int> rows{area.y0};
  if (!c.everything) {
    // blocked[i]: how many spans cross the boundary above row area.y0 + i.
    std::vector<int> delta(static_cast<size_t>(height) + 2, 0);
    for (const auto& span : c.spans) {
      const double lo = std::floor(static_cast<double>(span.first)) - kMarginRows;
      const double hi = std::ceil(static_cast<double>(span.second)) + kMarginRows;
      // Boundaries strictly between lo and hi are crossed.
      const int from = static_cast<int>(std::clamp(lo + 1 - area.y0, 0.0, static_cast<double>(height + 1)));
      const int to = static_cast<int>(std::clamp(hi - area.y0, 0.0, static_cast<double>(height + 1)));
      if (to <= from) continue;
      ++delta[from];
      --delta[to];
    }
    std::vector<bool> free(static_cast<size_t>(height) + 1, false);
    int running = 0;
    for (int i = 0; i <= height; ++i) {
      running += delta[i];
      free[i] = running == 0;
    }
    const int reach = std::max(1, height / bands / 2);
    for (int k = 1; k < bands; ++k) {
      const int ideal = static_cast<int>(static_cast<int64_t>(height) * k / bands);
      const int previous = rows.back() - area.y0;
      for (int d = 0; d <= reach; ++d) {
        int found = -1;
        for (const int i : {ideal - d, ideal + d}) {
          if (i - previous >= minRows && height - i >= minRows && free[i]) {
            found = i;
            break;
          }
        }
        if (found >= 0) {
          rows.push_back(area.y0 + found);
          break;
        }
      }
    }
  }
  rows.push_back(area.y1);
  return rows;
}

}  // namespace

int BandRows(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_irect area, int bands, int minRows,
             int* rows) noexcept {
  rows[0] = area.y0;
  rows[1] = area.y1;
  bands = std::min(bands, kMaxPlannedBands);
  try {
    if (bands <= 1 || area.y1 - area.y0 < 2 * std::max(1, minRows)) return 1;
    Collected collected;
    fz_device* dev = nullptr;
    bool ran = false;
    EngineTry(
        ctx,
        [&] {
          Planner* planner = fz_new_derived_device(ctx, Planner);
          planner->out = &collected;
          dev = &planner->super;
          dev->fill_path = FillPath;
          dev->stroke_path = StrokePath;
          dev->clip_path = ClipPath;
          dev->clip_stroke_path = ClipStrokePath;
          dev->fill_text = FillText;
          dev->stroke_text = StrokeText;
          dev->clip_text = ClipText;
          dev->clip_stroke_text = ClipStrokeText;
          dev->fill_shade = FillShade;
          dev->fill_image = FillImage;
          dev->fill_image_mask = FillImageMask;
          dev->clip_image_mask = ClipImageMask;
          dev->pop_clip = PopClip;
          dev->begin_mask = BeginMask;
          dev->begin_tile = BeginTile;
          dev->end_tile = EndTile;
          fz_run_display_list(ctx, list, dev, ctm, fz_rect_from_irect(area), nullptr);
          fz_close_device(ctx, dev);
          ran = true;
        },
        [&] { fz_drop_device(ctx, dev); });
    if (!ran) return 1;
    const std::vector<int> picked = PickCuts(collected, area, bands, std::max(1, minRows));
    std::copy(picked.begin(), picked.end(), rows);
    return static_cast<int>(picked.size()) - 1;
  } catch (const std::bad_alloc&) {
    rows[1] = area.y1;
    return 1;
  }
}

}  // namespace tov::page
