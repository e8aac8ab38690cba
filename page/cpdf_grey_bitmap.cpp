// SPDX-License-Identifier: AGPL-3.0-or-later
#include "page/cpdf_grey_bitmap.h"

#include <cassert>
#include <utility>

CpdfGreyBitmap::~CpdfGreyBitmap() {
  // Dropping a pixmap only gives its memory back; it raises no engine error.
  if (pixmap_ != nullptr) fz_drop_pixmap(ctx_, pixmap_);
}

void CpdfGreyBitmap::TakePixmap(fz_context* ctx, fz_pixmap* pixmap) noexcept {
  ctx_ = ctx;
  pixmap_ = pixmap;
  bitsPerPixel_ = 8;
  if (pixmap == nullptr) return;
  width_ = fz_pixmap_width(ctx, pixmap);
  height_ = fz_pixmap_height(ctx, pixmap);
  stride_ = static_cast<int32_t>(fz_pixmap_stride(ctx, pixmap));
  // The engine's own pixmaps have rows of exactly width samples.
  assert(fz_pixmap_components(ctx, pixmap) == 1 && stride_ == width_);
}

void CpdfGreyBitmap::TakeRows(std::unique_ptr<uint8_t[]> rows, int32_t width, int32_t height,
                              int32_t stride, int32_t bitsPerPixel) noexcept {
  rows_ = std::move(rows);
  width_ = width;
  height_ = height;
  stride_ = stride;
  bitsPerPixel_ = bitsPerPixel;
}

uint8_t* CpdfGreyBitmap::GetPixels() {
  if (width_ == 0 || height_ == 0) return nullptr;
  if (pixmap_ != nullptr) return fz_pixmap_samples(ctx_, pixmap_);
  return rows_.get();
}
