// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfBitmap: a rendered page in memory, handed to the host by Render.
//
// The bitmap owns the engine pixmap the page drew into and shows the host its
// size and its pixel memory, nothing more. The pixel layout is therefore the
// contract between module and host:
//  * 4 bytes per pixel: blue, green, red, alpha (the engine's DeviceBGR with an
//    alpha channel, 8 bits per sample);
//  * colour samples premultiplied by alpha, as the draw device writes them;
//  * rows from the top of the page to the bottom, pixels left to right;
//  * one row is 4 * width bytes and rows follow each other without gaps, so
//    pixel (x, y) is at byte (y * width + x) * 4.
// The memory stays valid and unchanged until the Release that destroys the
// bitmap; the host may read it from any thread meanwhile.
#ifndef TOVPDF_PAGE_CPDF_BITMAP_H
#define TOVPDF_PAGE_CPDF_BITMAP_H

#include <mupdf/fitz.h>

#include <cstdint>

#include "object/base_object.h"
#include "object/class_names.h"
#include "tovpdf/tovpdf.h"

class CpdfBitmap : public cmmBaseObject<CpdfBitmap, ITovBitmap, &glszBNCpdfBitmap> {
 public:
  CpdfBitmap() = default;
  ~CpdfBitmap() override;
  CpdfBitmap(const CpdfBitmap&) = delete;
  CpdfBitmap& operator=(const CpdfBitmap&) = delete;

  // Takes over the caller's reference to pixmap (a DeviceBGR pixmap with
  // alpha and no separations, as Render makes it, in ctx, which outlives the
  // bitmap) and copies its size. Cannot fail. Called once, right after the
  // bitmap is made.
  void TakePixmap(fz_context* ctx, fz_pixmap* pixmap) noexcept;

  // ITovBitmap
  uint8_t* GetPixels() override;
  int32_t GetWidth() override;
  int32_t GetHeight() override;

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  fz_context* ctx_ = nullptr;
  fz_pixmap* pixmap_ = nullptr;
};

#endif
