// SPDX-License-Identifier: AGPL-3.0-or-later
#include "page/alpha_probe.h"


#include "page/list_probe.h"

namespace tov::page {

namespace {

struct Probe {
  fz_device super;  // first: the engine sees a plain device
  fz_cookie* cookie;  // null beside an interpretation, which goes on
  bool found;
};

void Found(fz_device* dev) {
  auto* probe = reinterpret_cast<Probe*>(dev);
  probe->found = true;
  if (probe->cookie != nullptr) probe->cookie->abort = 1;  // the replay stops at the next command
}

bool HasOwnAlpha(fz_context* ctx, fz_image* image) {
  if (image->mask != nullptr || image->use_colorkey) return true;
  const int colorants = image->colorspace != nullptr ? fz_colorspace_n(ctx, image->colorspace) : 1;
  // Components beyond the colorants count as alpha: n of 4 over a three-colorant space gives true.
  // Without a colour space the limit is 1.
  return image->n > colorants;
}

void BeginGroup(fz_context*, fz_device* dev, fz_rect, fz_colorspace*, int, int, int, float) { Found(dev); }

void BeginMask(fz_context*, fz_device* dev, fz_rect, int, fz_colorspace*, const float*, fz_color_params) {
  Found(dev);
}

void FillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix, float alpha, fz_color_params) {
  if (alpha < 1 || HasOwnAlpha(ctx, image)) Found(dev);
}

void FillShade(fz_context*, fz_device* dev, fz_shade*, fz_matrix, float alpha, fz_color_params) {
  if (alpha < 1) Found(dev);
}

Probe* NewProbe(fz_context* ctx, fz_cookie* cookie) {
  Probe* probe = fz_new_derived_device(ctx, Probe);
  probe->cookie = cookie;
  probe->found = false;
  probe->super.begin_group = BeginGroup;
  probe->super.begin_mask = BeginMask;
  probe->super.fill_image = FillImage;
  probe->super.fill_shade = FillShade;
  return probe;
}

}  // namespace

fz_device* NewAlphaProbeDevice(fz_context* ctx) { return &NewProbe(ctx, nullptr)->super; }

bool AlphaProbeFound(fz_device* probe) noexcept {
  return probe != nullptr && reinterpret_cast<Probe*>(probe)->found;
}

bool CanLowerAlpha(fz_context* ctx, fz_display_list* list) noexcept {
  // A list that cannot be replayed to its end needs the opaque way.
  return ProbeList<Probe>(ctx, list, [&](fz_cookie* cookie) { return NewProbe(ctx, cookie); });
}

}  // namespace tov::page
