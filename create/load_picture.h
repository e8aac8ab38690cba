// SPDX-License-Identifier: AGPL-3.0-or-later
// Loading a picture file as an engine image for a page.
#ifndef TOVPDF_CREATE_LOAD_PICTURE_H
#define TOVPDF_CREATE_LOAD_PICTURE_H

#include <mupdf/fitz.h>

#include "create/image_entry.h"
#include "platform/folder.h"

namespace tov::create {

// What loading makes on the way. The caller creates it empty before its
// engine work and drops it (DropPictureParts) in that work's `always` part,
// whether or not loading succeeded.
struct PictureParts {
  fz_buffer* file = nullptr;
  fz_buffer* data = nullptr;
  fz_compressed_buffer* compressed = nullptr;
  unsigned char* palette = nullptr;
  fz_colorspace* colorspace = nullptr;
  fz_image* undecoded = nullptr;  // a damaged JPEG, before the engine decoded it
  fz_pixmap* pixels = nullptr;    // what the engine decoded of it
  // The file as it was read, and whether it is a JPEG that goes in as it
  // is (the image's data is the whole file).
  tov::platform::FileFacts facts;
  bool jpegAsItIs = false;
};

// How a picture is placed on its page, beside its pixels.
struct PicturePlacement {
  // The page's /Rotate (0, 90, 180, 270: clockwise) and whether the picture
  // is drawn mirrored left to right, so that a picture whose EXIF
  // orientation says it was stored turned or mirrored shows upright. The
  // page keeps the stored pixel size as its media box; the rotation turns
  // it, as img2pdf does.
  int rotate = 0;
  bool mirrored = false;
  // A CMYK JPEG with an Adobe APP14 marker stores its samples inverted (as
  // Photoshop writes them); the image object needs /Decode [1 0 1 0 1 0 1 0],
  // as img2pdf gives it, since the engine's pdf_add_image drops its own
  // record of the inversion.
  bool invertedCmyk = false;
};

// The placement for the engine's orientation code (fz_image_orientation:
// 1 to 4 turn the picture by 0, 90, 180, 270 degrees counter-clockwise, 5
// to 8 mirror it first; 0 and anything else: as stored).
PicturePlacement PlacementForOrientation(int orientation) noexcept;

// The picture of the entry's file as an image; only inside engine work. The
// file is read as picture_file.h reads it: only when it is still the regular
// file that the folder scan found. A PNG
// that a PDF can hold as it is (see png_stored_form.h) becomes an image over
// its own compressed data; every other file is read as fz_new_image_from_file
// reads it (a JPEG keeps its bytes, other formats are decoded when the image
// is added to a document). A JPEG whose marker structure does not hold
// together (see jpeg_structure.h) is decoded by the engine here instead, and
// its pixels go into the PDF. Raises an engine error when the file cannot be
// read as a picture. *placement receives how the picture goes on its page.
// With reuse, the file is read into that buffer as ReadPictureFileInto
// reads (picture_file.h); parts->file then holds a reference to it.
fz_image* LoadPicture(fz_context* ctx, const ImageEntry& entry, PictureParts* parts,
                      PicturePlacement* placement, fz_buffer** reuse = nullptr);

void DropPictureParts(fz_context* ctx, PictureParts* parts) noexcept;

}  // namespace tov::create

#endif
