// SPDX-License-Identifier: AGPL-3.0-or-later
#include "module/cpdf_epaper.h"

#include <cmath>

#include "engine/boundary.h"
#include "module/tovpdf_module.h"
#include "object/live_objects.h"
#include "page/cpdf_page.h"

namespace {

// The page as the module's own object, or null for one it did not make:
// looked up among the live pages, never called (object/live_objects.h).
CpdfPage* ModulePage(ITovPage* page) noexcept {
  // static_cast checks nothing at run time, so the lookup must turn away foreign pointers before
  // the cast below.
  if (page == nullptr || !tov::live::IsLive(page, tov::live::Kind::kPage)) return nullptr;
  return static_cast<CpdfPage*>(page);
}

constexpr uint32_t kKnownFlags = TOV_GREY_ALL_ANNOTATIONS | TOV_GREY_WIDGETS | TOV_GREY_INVERT;

}  // namespace

CpdfEpaper* CpdfEpaper::Instance() {
  // Asked on each call, ahead of the static: after a failed engine start nothing is built here,
  // and a later call can still succeed.
  if (CTovpdfModule::Instance() == nullptr) return nullptr;
  // Not heap-owned: no Release destroys it.
  static CpdfEpaper* epaper = new CpdfEpaper();
  return epaper;
}

// Fills a local request and copies it out last, so refused options leave *out untouched. Null
// options keep GreyRequest's own defaults, with only the zoom set.
bool CpdfEpaper::ReadOptions(float zoom, const TovGreyOptions* options, tov::page::GreyRequest* out) noexcept {
  // NaN < 0 is false, so isfinite has to catch NaN; a zoom of 0 passes.
  if (!std::isfinite(zoom) || zoom < 0) return false;
  tov::page::GreyRequest request;
  request.zoom = zoom;
  if (options != nullptr) {
    // A larger size is accepted, and only the fields known here are read.
    if (options->size < sizeof(TovGreyOptions)) return false;
    if (options->bitsPerPixel != 8 && options->bitsPerPixel != 4) return false;
    if ((options->flags & ~kKnownFlags) != 0) return false;
    if (options->dither > TOV_DITHER_DIFFUSION) return false;
    // A gamma left at 0 becomes 1, while 0.05 is refused by the range check below.
    float gamma = options->gamma == 0.0f ? 1.0f : options->gamma;
    if (!std::isfinite(gamma) || gamma < 0.1f || gamma > 10.0f) return false;
    request.look.bitsPerPixel = options->bitsPerPixel;
    request.look.gamma = gamma;
    request.look.dither = static_cast<tov::page::GreyDither>(options->dither);
    request.look.invert = (options->flags & TOV_GREY_INVERT) != 0;
    request.allAnnotations = (options->flags & TOV_GREY_ALL_ANNOTATIONS) != 0;
    // Widgets count only together with all annotations: TOV_GREY_WIDGETS alone is accepted but
    // gives false.
    request.widgets = request.allAnnotations && (options->flags & TOV_GREY_WIDGETS) != 0;
  }
  *out = request;
  return true;
}

int32_t CpdfEpaper::GetVersion() { return 1; }

int32_t CpdfEpaper::RenderGrey(ITovPage* page, float zoom, const TovGreyOptions* options, ITovGreyBitmap** out) try {
  if (out == nullptr) return TOV_E_INVALIDARG;
  *out = nullptr;
  CpdfPage* own = ModulePage(page);
  tov::page::GreyRequest request;
  if (own == nullptr || !ReadOptions(zoom, options, &request)) return TOV_E_INVALIDARG;
  return tov::page::RenderPageGrey(*own, request, out);
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}

int32_t CpdfEpaper::GetContentBox(ITovPage* page, StextRect* out) try {
  if (out == nullptr) return TOV_E_INVALIDARG;
  CpdfPage* own = ModulePage(page);
  // On this refusal *out keeps its old content, unlike RenderGrey, which has already nulled its
  // own.
  if (own == nullptr) return TOV_E_INVALIDARG;
  return tov::page::FindContentBox(*own, out);
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}
