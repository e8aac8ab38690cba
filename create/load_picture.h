// Loading a picture file as an engine image for a page.
#ifndef TOVPDF_CREATE_LOAD_PICTURE_H
#define TOVPDF_CREATE_LOAD_PICTURE_H

#include <mupdf/fitz.h>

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
};

// The picture at the UTF-8 path as an image; only inside engine work. A PNG
// that a PDF can hold as it is (see png_stored_form.h) becomes an image over
// its own compressed data; every other file is read as fz_new_image_from_file
// reads it (a JPEG keeps its bytes, other formats are decoded when the image
// is added to a document). Raises an engine error when the file cannot be
// read as a picture.
fz_image* LoadPicture(fz_context* ctx, const char* path, PictureParts* parts);

void DropPictureParts(fz_context* ctx, PictureParts* parts) noexcept;

}  // namespace tov::create

#endif
