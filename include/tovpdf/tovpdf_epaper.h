// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf_epaper.h - drawing for an e-paper screen: pages in 8-bit or 4-bit
// grey (with a contrast curve, dithering and night mode) and the rectangle
// that a page's contents paint (for a host that trims the margins).
//
// This is an extension, like tovpdf_reader.h. It changes nothing of
// tovpdf.h or tovpdf_reader.h: no slot of an existing interface moves,
// changes or is added. Everything here is reached through one more export,
// TovGetEpaper, and the interfaces below. The binary contract is the one of
// tovpdf.h: slot N is the N-th virtual function declared, the IBaseObject
// slots first; the destructor slot comes last; records are plain data with
// the layout declared here.
//
//   ITovEpaper* epaper = TovGetEpaper();                  // borrowed, never released
//   TovGreyOptions options = {sizeof options, 4, 0, TOV_DITHER_ORDERED, 1.0f};
//   ITovGreyBitmap* grey = nullptr;
//   if (epaper->RenderGrey(page, 2.0f, &options, &grey) == TOV_OK) {
//     ... copy grey->GetPixels(), GetStride() bytes a row, to the panel ...
//     grey->Release();
//   }
//   StextRect box;
//   if (epaper->GetContentBox(page, &box) == TOV_DONE) ... zoom to box ...
//
// Pages. The slots take pages that this module made and that are alive:
// the pointer is looked up in the module's list of live pages, compared as a
// value and never read through before it is found (as in tovpdf_reader.h).
// A host's own object, a document passed as a page, or a page already
// destroyed gives TOV_E_INVALIDARG, never a crash.
//
// Bitmaps are snapshots: each carries one reference of its own, holds no
// reference on the page or document and may outlive both.
//
// Threads: as for the core, the host calls from one thread at a time.
#ifndef TOVPDF_TOVPDF_EPAPER_H
#define TOVPDF_TOVPDF_EPAPER_H

#include "tovpdf/tovpdf.h"

// TovGreyOptions::flags
enum : uint32_t {
  // Draw every annotation of the page in its current state, as
  // ITovPageReader::RenderAll does, instead of the module's own (ink and
  // text markup) only.
  TOV_GREY_ALL_ANNOTATIONS = 1u,
  // With TOV_GREY_ALL_ANNOTATIONS: the form fields too (TOV_RENDER_WIDGETS).
  TOV_GREY_WIDGETS = 2u,
  // Night: white paper comes out black and black ink white (255 - v, after
  // the contrast curve and the dithering).
  TOV_GREY_INVERT = 4u,
};

// TovGreyOptions::dither
enum : uint32_t {
  TOV_DITHER_NONE = 0u,       // each pixel rounded to the nearest level
  TOV_DITHER_ORDERED = 1u,    // an 8 x 8 threshold matrix (Bayer): stable from frame to frame
  TOV_DITHER_DIFFUSION = 2u,  // error diffusion (Floyd and Steinberg): finer for photographs
};

// How a page is drawn in grey. A null options pointer means 8-bit grey,
// no flag, no dithering, gamma 1.
struct TovGreyOptions {
  // sizeof(TovGreyOptions), so that later versions can tell how much of the
  // record a host filled in. Smaller than this record: TOV_E_INVALIDARG.
  uint32_t size;
  // 8: one byte a pixel, 0 black to 255 white. 4: two pixels a byte, the
  // left one in the high nibble, 16 levels (0 black to 15 white); a row with
  // an odd width ends with the low nibble 0. Anything else: TOV_E_INVALIDARG.
  int32_t bitsPerPixel;
  uint32_t flags;   // TOV_GREY_*
  uint32_t dither;  // TOV_DITHER_*
  // The contrast curve: each grey v (0..1) becomes v^gamma before the
  // dithering. Above 1 darkens the grey edges of text and thin lines (2 is
  // strong), below 1 lightens; 1 (or 0, for a host that left it at zero)
  // leaves the grey as it is. Black and white stay. Outside 0.1 .. 10 (or
  // not finite): TOV_E_INVALIDARG.
  float gamma;
};

struct ITovEpaper;
struct ITovGreyBitmap;

// A page drawn in grey: rows from the top of the page to the bottom, pixels
// left to right, GetStride() bytes a row (width bytes at 8 bits, (width + 1)
// / 2 at 4 bits), rows one after the other without gaps. The memory stays
// valid and unchanged until the Release that destroys the bitmap; the host
// may read it from any thread meanwhile.
struct ITovGreyBitmap : IBaseObject {
  virtual uint8_t* GetPixels() = 0;        // 4: null for a bitmap without pixels
  virtual int32_t GetWidth() = 0;          // 5: pixels
  virtual int32_t GetHeight() = 0;         // 6: rows
  virtual int32_t GetStride() = 0;         // 7: bytes a row
  virtual int32_t GetBitsPerPixel() = 0;   // 8: 8 or 4

 protected:
  virtual ~ITovGreyBitmap() = default;     // 9
};

// The extension's entry point (TovGetEpaper). Borrowed: never release it
// (AddRef and Release work but never destroy it).
struct ITovEpaper : IBaseObject {
  // 4: the version of this extension's tables: 1.
  virtual int32_t GetVersion() = 0;
  // 5: draws page at zoom (one pixel a point at 1) in grey on white paper:
  // the same pixel area as ITovPage::Render, with the module's annotations
  // (or every annotation, see TOV_GREY_ALL_ANNOTATIONS), in bands on the
  // render threads for a large page as Render does. Without options (gamma
  // 1, no dithering, not inverted) an 8-bit pixel is the luma of Render's
  // pixel on white (0.299 R + 0.587 G + 0.114 B) within one level, on
  // every pixel (a page that paints colour is drawn in colour and turned
  // into its luma; a grey page is drawn straight in grey); a 4-bit pixel is
  // that grey rounded to the nearest of 16 levels. The dithering
  // works where the page is smooth (pictures, shadings, grey fills) and
  // leaves sharp edges (text, lines) rounded, so that letters stay crisp;
  // grey that lies on a level already (white paper, black ink) stays
  // exactly as it is. Dithering an 8-bit bitmap gives the 16 levels too
  // (values 0, 17, 34 ... 255), for a host that sends bytes to a
  // 16-level panel.
  // TOV_OK and a new bitmap (one reference) in *out. Otherwise *out is set
  // to null and: TOV_E_INVALIDARG for a page that is not a live page of this
  // module, a negative, infinite or NaN zoom, a null out, options that break
  // the rules above, unknown flags or dither; TOV_FAILED when the bitmap
  // cannot be made (its size, memory).
  virtual int32_t RenderGrey(ITovPage* page, float zoom, const TovGreyOptions* options,
                             ITovGreyBitmap** out) = 0;
  // 6: the rectangle that the page's own contents paint (text, paths,
  // pictures; not the annotations), in page space (points from the top-left
  // corner, y growing downward, as ITovPage::GetBounds), inside the page's
  // bounds. Marks that leave the paper white (a white background that fills
  // the page, white text) and marks cut away by clipping do not count. Found
  // by drawing the contents in grey at four pixels a point (coarser for a
  // page larger than A2, which would take more than 32 million such
  // pixels), so the box is within a quarter of a point of the painted
  // marks. TOV_DONE and the box in *out;
  // TOV_FAILED for a page that paints nothing (*out all zero) or when
  // drawing failed (*out all zero); TOV_E_INVALIDARG for a page that is not
  // a live page of this module or a null out.
  virtual int32_t GetContentBox(ITovPage* page, StextRect* out) = 0;

 protected:
  virtual ~ITovEpaper() = default;  // 7
};

extern "C" {
// The e-paper extension's entry point. Borrowed (no reference). Null only
// when the module cannot start its engine.
TOVPDF_EXPORT ITovEpaper* TOVPDF_CALL TovGetEpaper(void);
}

#endif  // TOVPDF_TOVPDF_EPAPER_H
