// SPDX-License-Identifier: AGPL-3.0-or-later
#include "create/load_picture.h"

#include <cstring>

#include "create/jpeg_structure.h"
#include "create/picture_file.h"
#include "create/png_stored_form.h"

namespace tov::create {

namespace {

// The PNG predictor value of a PDF stream whose rows carry their own PNG
// filter byte.
constexpr int kPngPredictor = 15;

// The engine's orientation codes 1 to 8 (image.h) as the page's clockwise
// rotation and a left-to-right mirror drawn before it.
constexpr PicturePlacement kPlacements[] = {
    {0, false, false},   // 1: as stored (EXIF 1)
    {270, false, false}, // 2: 90 ccw (EXIF 8)
    {180, false, false}, // 3: 180 (EXIF 3)
    {90, false, false},  // 4: 270 ccw (EXIF 6)
    {0, true, false},    // 5: mirrored (EXIF 2)
    {270, true, false},  // 6: mirrored, then 90 ccw (EXIF 5)
    {180, true, false},  // 7: mirrored, then 180 (EXIF 4)
    {90, true, false},   // 8: mirrored, then 270 ccw (EXIF 7)
};

bool IsJpeg(fz_context* ctx, unsigned char* bytes, size_t size) {
  if (size < 8) return false;
  return fz_recognize_image_format(ctx, bytes) == FZ_IMAGE_JPEG;
}

// A JPEG picture: its bytes when their structure holds together (noting an
// inverted CMYK), otherwise the engine's decoding of them.
fz_image* LoadJpeg(fz_context* ctx, unsigned char* bytes, size_t size, PictureParts* parts,
                   PicturePlacement* placement) {
  fz_image* image = fz_new_image_from_buffer(ctx, parts->file);
  JpegStructure structure;
  if (ReadJpegStructure(bytes, size, &structure)) {
    placement->invertedCmyk = structure.adobe && structure.components == 4 &&
                              fz_colorspace_n(ctx, image->colorspace) == 4;
    parts->jpegAsItIs = true;
    return image;
  }
  // The engine's decoder takes inverted CMYK into account itself.
  parts->undecoded = image;
  parts->pixels = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
  return fz_new_image_from_pixmap(ctx, parts->pixels, nullptr);
}

}  // namespace

PicturePlacement PlacementForOrientation(int orientation) noexcept {
  if (orientation < 1 || orientation > 8) return PicturePlacement();
  return kPlacements[orientation - 1];
}

fz_image* LoadPicture(fz_context* ctx, const ImageEntry& entry, PictureParts* parts,
                      PicturePlacement* placement, fz_buffer** reuse) {
  *placement = PicturePlacement();
  fz_buffer* own = nullptr;  // the buffer read into, without reuse
  fz_try(ctx) {
    parts->file = ReadPictureFileInto(ctx, entry.path.c_str(), entry.scanned ? &entry.facts : nullptr,
                                      reuse != nullptr ? reuse : &own, &parts->facts, "skipping", "listed");
  }
  fz_always(ctx) fz_drop_buffer(ctx, own);  // parts->file holds it
  fz_catch(ctx) fz_rethrow(ctx);
  unsigned char* bytes = nullptr;
  const size_t size = fz_buffer_storage(ctx, parts->file, &bytes);

  PngStoredForm png;
  if (!ReadPngStoredForm(bytes, size, &png)) {
    fz_image* image = IsJpeg(ctx, bytes, size) ? LoadJpeg(ctx, bytes, size, parts, placement)
                                               : fz_new_image_from_buffer(ctx, parts->file);
    // The orientation as the engine read it from the file (EXIF): for a
    // decoded JPEG, from the image over its bytes.
    const int orientation = fz_image_orientation(ctx, parts->undecoded != nullptr ? parts->undecoded : image);
    const bool inverted = placement->invertedCmyk;
    *placement = PlacementForOrientation(orientation);
    placement->invertedCmyk = inverted;
    return image;
  }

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
  fz_drop_pixmap(ctx, parts->pixels);
  fz_drop_image(ctx, parts->undecoded);
  parts->pixels = nullptr;
  parts->undecoded = nullptr;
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
