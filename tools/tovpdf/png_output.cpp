// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tovpdf/png_output.h"

#include <png.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <csetjmp>
#include <memory>

#include "tovpdf/output_file.h"

#include "tovpdf/host.h"
#include "tovpdf/values.h"

namespace cli {

// Draws a page and writes it as a PNG, PNM, PGM or PAM picture. WritePagePng gets a bitmap from
// the module, ToStraightRgba turns its premultiplied BGRA into straight RGBA, and WritePicture
// encodes that for the format and sends the bytes through WriteBytes. A PNG is first built whole
// in memory by libpng, whose errors jump back into EncodePng. Failures in drawing, encoding or
// writing end in Fail, so a caller that gets a result has a written file.
std::vector<uint8_t> ToStraightRgba(const uint8_t* bgra, size_t pixels) {
  std::vector<uint8_t> rgba(pixels * 4);
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* in = bgra + i * 4;
    uint8_t* out = rgba.data() + i * 4;
    const unsigned a = in[3];
    // Undoes the multiplication by alpha, rounding to nearest: c 64 at alpha 128 gives (64 * 255 +
    // 64) / 128 = 128. Alpha 0 is handled apart, as it would divide by zero, and a colour above
    // its alpha is held at 255.
    auto straight = [a](unsigned c) -> uint8_t {
      if (a == 0) return 0;
      if (a == 255) return static_cast<uint8_t>(c);
      const unsigned v = (c * 255 + a / 2) / a;
      return static_cast<uint8_t>(v > 255 ? 255 : v);
    };
    out[0] = straight(in[2]);
    out[1] = straight(in[1]);
    out[2] = straight(in[0]);
    out[3] = static_cast<uint8_t>(a);
  }
  return rgba;
}

bool PictureFormatOf(const std::string& name, PictureFormat* out) {
  const size_t dot = name.rfind('.');
  // A slash after the last dot means the dot belongs to a folder, so "out.d/page" has no
  // extension.
  if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return false;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const struct {
    const char* ext;
    PictureFormat format;
  } kFormats[] = {{"png", PictureFormat::kPng},
                  {"pnm", PictureFormat::kPnm},
                  {"ppm", PictureFormat::kPnm},
                  {"pgm", PictureFormat::kPgm},
                  {"pam", PictureFormat::kPam}};
  // *out is set only on a match; for an unknown extension, or an empty one as in "page.", the
  // caller's value stays.
  for (const auto& f : kFormats) {
    if (ext != f.ext) continue;
    *out = f.format;
    return true;
  }
  return false;
}

// The formats that can store alpha here. A PNG is written with an alpha channel in every case, a
// PAM only when WritePicture is told to.
bool HasTransparency(PictureFormat format) { return format == PictureFormat::kPng || format == PictureFormat::kPam; }

namespace {

// Writes bytes to path, or ends the command with the reason.
void WriteBytes(const std::string& path, const std::string& head, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) Fail("cannot write the picture: " + WriteErrorText(errno));
  bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size() &&
            (size == 0 || std::fwrite(data, 1, size, f) == size);
  // Pushes the buffered bytes out now, so that a full disk shows up here. The call stands before
  // "&& ok" so that it runs even after a failed write.
  ok = std::fflush(f) == 0 && ok;
  // Kept before fclose, which may change errno.
  const int error = errno;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) Fail("cannot write the picture: " + WriteErrorText(error != 0 ? error : errno));
}

}  // namespace

namespace {

// libpng's write callbacks into a byte buffer.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  // The vector is the one EncodePng registers with png_set_write_fn.
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  try {
    out->insert(out->end(), data, data + length);
  } catch (...) {
    png_error(png, "out of memory");  // no exception through libpng's C frames
  }
}
void NoFlush(png_structp) {}

// libpng's errors end the command through the one message that is kept.
void PngError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// The PNG's bytes, or false with the reason. With the fastest deflate and
// the Sub filter: a rendered page, mostly paper, compresses about as well
// as at the default level in a fraction of the time (zlib was most of a
// render's time).
bool EncodePng(const std::vector<uint8_t>& rgba, int width, int height, std::vector<uint8_t>* out,
               std::string* error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, PngError, PngWarning);
  if (png == nullptr) {
    *error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 when called and 1 when PngError jumps back, so the writing calls below all land
  // here on an error. Keep objects with destructors out of the code after it: the jump would skip
  // them.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    // Empty when the info struct could not be made, since PngError may not have run.
    if (error->empty()) *error = "out of memory";
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  // Rows are width * 4 bytes with no padding. The offset is computed in size_t because 30000 by
  // 30000 pixels need 3.6 billion bytes, more than an int holds.
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height) {
  // Made in memory and written here, so that a write that fails says why
  // (libpng's own file writer says only "write error").
  std::vector<uint8_t> bytes;
  // A first guess to save regrowth, not a limit: 1000 by 1000 pixels reserve 501024 bytes.
  bytes.reserve(rgba.size() / 8 + 1024);
  std::string error;
  if (!EncodePng(rgba, width, height, &bytes, &error)) Fail("cannot make the PNG picture: " + error);
  WriteBytes(path, "", bytes.data(), bytes.size());
}

// rgba must hold width * height * 4 bytes of straight RGBA. alpha matters for PAM only: it picks
// four samples a pixel instead of three.
void WritePicture(const std::string& path, PictureFormat format, const std::vector<uint8_t>& rgba, int width,
                  int height, bool alpha) {
  if (format == PictureFormat::kPng) {
    WritePng(path, rgba, width, height);
    return;
  }
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  const std::string size = std::to_string(width) + " " + std::to_string(height);
  std::string head;
  std::vector<uint8_t> samples;
  if (format == PictureFormat::kPgm) {
    head = "P5\n" + size + "\n255\n";
    samples.resize(pixels);
    // The weights add up to 255, and the + 1 on each sample makes the ends exact: white is 256 *
    // 255 >> 8 = 255, black is 255 >> 8 = 0.
    for (size_t i = 0; i < pixels; ++i) {
      const uint8_t* p = rgba.data() + i * 4;
      // The engine's own RGB to grey (mutool draw's .pgm of an RGB page).
      samples[i] = static_cast<uint8_t>(((p[0] + 1) * 77 + (p[1] + 1) * 150 + (p[2] + 1) * 28) >> 8);
    }
  } else if (format == PictureFormat::kPam && alpha) {
    // The samples are already in the order this header declares, so rgba goes out without a copy.
    head = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
           "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    WriteBytes(path, head, rgba.data(), rgba.size());
    return;
  } else {
    head = format == PictureFormat::kPam ? "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " +
                                               std::to_string(height) +
                                               "\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n"
                                         : "P6\n" + size + "\n255\n";
    // Alpha is dropped, not blended. A fully transparent pixel, which ToStraightRgba makes 0, 0,
    // 0, would come out black, so these formats need a page drawn with a background.
    samples.resize(pixels * 3);
    for (size_t i = 0; i < pixels; ++i)
      for (int c = 0; c < 3; ++c) samples[i * 3 + c] = rgba[i * 4 + c];
  }
  WriteBytes(path, head, samples.data(), samples.size());
}

// drawing picks the renderer: the page itself for kModuleAnnotations, otherwise the page reader,
// with widgets only for kAllAndWidgets. transparent goes both to the renderer and to WritePicture
// as alpha, so the file's channels match what was drawn.
PngSize WritePagePng(ITovPage* page, float zoom, bool transparent, const std::string& path, Drawing drawing,
                     PictureFormat format) {
  Ref<ITovBitmap> bitmap;
  if (drawing == Drawing::kModuleAnnotations) {
    bitmap = Ref<ITovBitmap>(page->Render(zoom, transparent ? 0 : 1));
  } else {
    Ref<ITovPageReader> reader(TovGetReader()->GetPageReader(page));
    // Without a reader the bitmap stays null and the check below reports it.
    if (reader)
      bitmap = Ref<ITovBitmap>(reader->RenderAll(zoom, transparent ? 0 : 1,
                                                 drawing == Drawing::kAllAndWidgets ? uint32_t{TOV_RENDER_WIDGETS} : 0u));
  }
  if (!bitmap)
    Fail("page " + std::to_string(page->GetPageIndex() + 1) + " cannot be drawn at zoom " +
         PlainNumber(zoom) + " (too large for the memory there is?)");
  const int width = bitmap->GetWidth();
  const int height = bitmap->GetHeight();
  // Must come before the conversion: a negative size cast to size_t would become a huge pixel
  // count.
  if (width <= 0 || height <= 0 || bitmap->GetPixels() == nullptr)
    Fail("page " + std::to_string(page->GetPageIndex() + 1) + " has no pixels at zoom " + PlainNumber(zoom));
  // The pixels are read as one run of width * height * 4 bytes, so the bitmap's rows must follow
  // each other without padding.
  const std::vector<uint8_t> rgba =
      ToStraightRgba(bitmap->GetPixels(), static_cast<size_t>(width) * static_cast<size_t>(height));
  WritePicture(path, format, rgba, width, height, transparent);
  return PngSize{width, height};
}

}  // namespace cli
