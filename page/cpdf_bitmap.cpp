// SPDX-License-Identifier: AGPL-3.0-or-later
#include "page/cpdf_bitmap.h"

#include <cassert>


CpdfBitmap::~CpdfBitmap() {
  if (pixmap_ == nullptr) return;
  // Dropping a pixmap only gives its memory back; it raises no engine error.
  fz_drop_pixmap(ctx_, pixmap_);
  pixmap_ = nullptr;
}

void CpdfBitmap::TakePixmap(fz_context* ctx, fz_pixmap* pixmap) noexcept {
  ctx_ = ctx;
  pixmap_ = pixmap;
  if (pixmap == nullptr) return;
  width_ = fz_pixmap_width(ctx, pixmap);
  height_ = fz_pixmap_height(ctx, pixmap);
  // The host reads rows of exactly 4 * width bytes: the engine's own pixmaps
  // (fz_new_pixmap) are made that way, with no padding at the end of a row.
  assert(fz_pixmap_components(ctx, pixmap) == 4 && fz_pixmap_stride(ctx, pixmap) == 4 * width_);
}

uint8_t* CpdfBitmap::GetPixels() {
  if (pixmap_ == nullptr) return nullptr;
  // Null for an empty pixmap: the engine allocates no samples for 0 x 0.
  return fz_pixmap_samples(ctx_, pixmap_);
}

int32_t CpdfBitmap::GetWidth() { return width_; }

int32_t CpdfBitmap::GetHeight() { return height_; }
