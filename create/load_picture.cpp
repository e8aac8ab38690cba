#include "create/load_picture.h"

#include <cstring>

#include "create/png_stored_form.h"

namespace tov::create {

namespace {

// The PNG predictor value of a PDF stream whose rows carry their own PNG
// filter byte.
constexpr int kPngPredictor = 15;

}  // namespace

fz_image* LoadPicture(fz_context* ctx, const char* path, PictureParts* parts) {
  parts->file = fz_read_file(ctx, path);
  unsigned char* bytes = nullptr;
  const size_t size = fz_buffer_storage(ctx, parts->file, &bytes);

  PngStoredForm png;
  if (!ReadPngStoredForm(bytes, size, &png)) return fz_new_image_from_buffer(ctx, parts->file);

  parts->data = fz_new_buffer(ctx, png.dataBytes);
  CopyPngImageData(bytes, png, parts->data->data);
  parts->data->len = png.dataBytes;

  parts->compressed = fz_malloc_struct(ctx, fz_compressed_buffer);
  parts->compressed->buffer = parts->data;
  parts->data = nullptr;  // the compressed buffer owns it now
  fz_compression_params& params = parts->compressed->params;
  params.type = FZ_IMAGE_FLATE;
  params.u.flate.columns = png.width;
  params.u.flate.colors = png.colors;
  params.u.flate.predictor = kPngPredictor;
  params.u.flate.bpc = png.bitsPerComponent;

  fz_colorspace* colorspace = png.colors == 3 ? fz_device_rgb(ctx) : fz_device_gray(ctx);
  if (png.indexed) {
    const size_t lookupBytes = static_cast<size_t>(png.paletteEntries) * 3;
    parts->palette = static_cast<unsigned char*>(fz_malloc(ctx, lookupBytes));
    std::memcpy(parts->palette, bytes + png.paletteOffset, lookupBytes);
    parts->colorspace =
        fz_new_indexed_colorspace(ctx, fz_device_rgb(ctx), png.paletteEntries - 1, parts->palette);
    parts->palette = nullptr;  // the colour space owns it now
    colorspace = parts->colorspace;
  }
  // The image takes the compressed buffer over, also when it fails.
  fz_compressed_buffer* handed = parts->compressed;
  parts->compressed = nullptr;
  return fz_new_image_from_compressed_buffer(ctx, png.width, png.height, png.bitsPerComponent, colorspace,
                                             0, 0, 0, 0, nullptr, nullptr, handed, nullptr);
}

void DropPictureParts(fz_context* ctx, PictureParts* parts) noexcept {
  fz_drop_colorspace(ctx, parts->colorspace);
  fz_free(ctx, parts->palette);
  fz_drop_compressed_buffer(ctx, parts->compressed);
  fz_drop_buffer(ctx, parts->data);
  fz_drop_buffer(ctx, parts->file);
  parts->compressed = nullptr;
  parts->data = nullptr;
  parts->file = nullptr;
  parts->colorspace = nullptr;
  parts->palette = nullptr;
}

}  // namespace tov::create
