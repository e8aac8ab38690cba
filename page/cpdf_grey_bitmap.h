// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfGreyBitmap: a page drawn in grey, handed to the host by RenderGrey.
//
// It holds either the engine's grey pixmap itself (8-bit grey with nothing
// to change: the drawing is the result) or rows of its own (4-bit packing,
// the contrast curve, dithering, night), and shows the host their size and
// memory. Rows follow each other without gaps, Stride() bytes a row.
#ifndef TOVPDF_PAGE_CPDF_GREY_BITMAP_H
#define TOVPDF_PAGE_CPDF_GREY_BITMAP_H

#include <mupdf/fitz.h>

#include <cstdint>
#include <memory>

#include "object/base_object.h"
#include "page/grey_class_names.h"
#include "tovpdf/tovpdf_epaper.h"

class CpdfGreyBitmap : public cmmBaseObject<CpdfGreyBitmap, ITovGreyBitmap, &glszBNCpdfGreyBitmap> {
 public:
  CpdfGreyBitmap() = default;
  ~CpdfGreyBitmap() override;
  CpdfGreyBitmap(const CpdfGreyBitmap&) = delete;
  CpdfGreyBitmap& operator=(const CpdfGreyBitmap&) = delete;

  // Takes over the caller's reference to an 8-bit DeviceGray pixmap without
  // alpha (its rows are the pixels), made in ctx, which outlives the bitmap.
  void TakePixmap(fz_context* ctx, fz_pixmap* pixmap) noexcept;
  // Takes rows of its own: height rows of stride bytes of width pixels at
  // bitsPerPixel.
  void TakeRows(std::unique_ptr<uint8_t[]> rows, int32_t width, int32_t height, int32_t stride,
                int32_t bitsPerPixel) noexcept;

  // ITovGreyBitmap
  uint8_t* GetPixels() override;
  int32_t GetWidth() override { return width_; }
  int32_t GetHeight() override { return height_; }
  int32_t GetStride() override { return stride_; }
  int32_t GetBitsPerPixel() override { return bitsPerPixel_; }

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t stride_ = 0;
  int32_t bitsPerPixel_ = 8;
  fz_context* ctx_ = nullptr;
  fz_pixmap* pixmap_ = nullptr;
  std::unique_ptr<uint8_t[]> rows_;
};

#endif
