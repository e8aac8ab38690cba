// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tests/support/pictures.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "tests/support/files.h"

namespace tovtest {

namespace {

// Makes small PNG and JPEG pictures in memory and can write them to files. The flat-colour PNG
// goes through Pixels and libpng's simplified interface. The PngSpec and JpegSpec overloads paint
// four quadrants, each in its own colour, and drive the full libpng and libjpeg interfaces to
// reach palettes, colour keys, low bit depths, interlacing, CMYK, progressive scans and Exif
// orientation. The flat JPEG is a JpegSpec with four equal quadrants. WritePng and WriteJpeg pass
// the finished bytes to WriteFile, and problems with a picture's size or with libpng are reported
// as exceptions.
std::vector<unsigned char> Pixels(int w, int h, uint32_t rgb) {
  if (w <= 0 || h <= 0) throw std::invalid_argument("picture without pixels");
  std::vector<unsigned char> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  for (size_t i = 0; i < pixels.size(); i += 3) {
    pixels[i] = static_cast<unsigned char>(rgb >> 16);
    pixels[i + 1] = static_cast<unsigned char>(rgb >> 8);
    pixels[i + 2] = static_cast<unsigned char>(rgb);
  }
  return pixels;
}

}  // namespace

std::string PngBytes(int w, int h, uint32_t rgb) {
  std::vector<unsigned char> pixels = Pixels(w, h, rgb);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // Called twice: with no buffer libpng only works out the size, then the second call fills a
  // buffer of that length. The row stride of 0 tells it that rows are packed without padding.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
    throw std::runtime_error("png_image_write_to_memory failed");
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr))
    throw std::runtime_error("png_image_write_to_memory failed");
  bytes.resize(size);
  return bytes;
}

namespace {

// libpng calls this for each piece of output. The io pointer is the string given to
// png_set_write_fn, which must therefore outlive the writing.
void AppendToString(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Packs samples of bitDepth bits (1 to 16) into a big-endian row.
void PutSample(std::vector<unsigned char>& row, size_t index, int bitDepth, unsigned value) {
  if (bitDepth == 16) {
    row[index * 2] = static_cast<unsigned char>(value >> 8);
    row[index * 2 + 1] = static_cast<unsigned char>(value);
  } else if (bitDepth == 8) {
    row[index] = static_cast<unsigned char>(value);
  } else {
    // Samples below 8 bits fill each byte from the high end. At depth 2, index 5 starts at bit 10,
    // so it goes into byte 1 with a shift of 8 - 2 - 2 = 4.
    const size_t bit = index * static_cast<size_t>(bitDepth);
    const int shift = 8 - bitDepth - static_cast<int>(bit % 8);
    // The OR keeps neighbours already stored in the byte. It relies on the row starting as zeros
    // and on value fitting in bitDepth bits.
    row[bit / 8] = static_cast<unsigned char>(row[bit / 8] | (value << shift));
  }
}

}  // namespace

std::string PngBytes(const PngSpec& spec) {
  // PNG colour types: 2 is RGB, 4 grey with alpha, 6 RGB with alpha. Grey (0) and palette (3) have
  // one sample for each pixel.
  const int channels = spec.colorType == 2 ? 3 : spec.colorType == 4 ? 2 : spec.colorType == 6 ? 4 : 1;
  const unsigned maxValue = (1u << spec.bitDepth) - 1;
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back to this point, so it has to be set before the calls
  // below. The structs are released here and the failure becomes a C++ exception.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng failed to write the picture");
  }
  png_set_write_fn(png, &bytes, AppendToString, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(spec.w), static_cast<png_uint_32>(spec.h), spec.bitDepth,
               spec.colorType, spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Palette entry i is the colour of quadrant i, so a pixel's sample is simply its quadrant
  // number. Indexes up to 3 need a bitDepth of at least 2.
  if (spec.colorType == 3) {
    png_color palette[4];
    for (int i = 0; i < 4; ++i)
      palette[i] = {static_cast<png_byte>(spec.quadrants[i] >> 16), static_cast<png_byte>(spec.quadrants[i] >> 8),
                    static_cast<png_byte>(spec.quadrants[i])};
    png_set_PLTE(png, info, palette, 4);
  }
  // Makes the bottom-right quadrant's colour transparent; another quadrant of the same colour
  // vanishes with it.
  if (spec.colourKey) {
    const uint32_t key = spec.quadrants[3];
    if (spec.colorType == 3) {
      png_byte alpha[4] = {255, 255, 255, 0};
      png_set_tRNS(png, info, alpha, 4, nullptr);
    } else {
      png_color_16 colour{};
      // The key has to equal the stored samples exactly, so this must stay the same formula as the
      // one used for the pixels below. At depth 4, 0x80 gives 128 * 15 / 255 = 7.
      const auto scale = [&](uint32_t c) { return static_cast<png_uint_16>((c & 0xFF) * maxValue / 255); };
      colour.red = scale(key >> 16);
      colour.green = scale(key >> 8);
      colour.blue = scale(key);
      colour.gray = scale(key >> 16);
      png_set_tRNS(png, info, nullptr, 0, &colour);
    }
  }
  // Writes the header, palette and transparency, which must all be set by now because they come
  // before the image data.
  png_write_info(png, info);
  // Rounded up to whole bytes: 5 pixels of one 2-bit sample are 10 bits and take 2 bytes.
  const size_t rowBytes = (static_cast<size_t>(spec.w) * channels * spec.bitDepth + 7) / 8;
  std::vector<std::vector<unsigned char>> rows(static_cast<size_t>(spec.h), std::vector<unsigned char>(rowBytes));
  for (int y = 0; y < spec.h; ++y) {
    for (int x = 0; x < spec.w; ++x) {
      // Quadrants run top-left 0, top-right 1, bottom-left 2, bottom-right 3. An odd size gives
      // the extra column or row to the right or bottom, and a 1 x 1 picture shows only quadrant 3.
      const int q = (y < spec.h / 2 ? 0 : 2) + (x < spec.w / 2 ? 0 : 1);
      const uint32_t c = spec.quadrants[q];
      const auto scale = [&](uint32_t v) { return (v & 0xFF) * maxValue / 255; };
      unsigned samples[4];
      int n = 0;
      if (spec.colorType == 3) {
        samples[n++] = static_cast<unsigned>(q);
      } else if (channels <= 2) {
        // Grey pictures use just the red byte of the colour, as the grey key above does.
        samples[n++] = scale(c >> 16);
      } else {
        samples[n++] = scale(c >> 16);
        samples[n++] = scale(c >> 8);
        samples[n++] = scale(c);
      }
      // Alpha is about half: 128 at depth 8, 32768 at depth 16.
      if (spec.colorType == 4 || spec.colorType == 6) samples[n++] = maxValue / 2 + 1;
      for (int i = 0; i < n; ++i)
        PutSample(rows[static_cast<size_t>(y)], static_cast<size_t>(x) * channels + i, spec.bitDepth, samples[i]);
    }
  }
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  // Takes all rows at once because Adam7 interlacing goes over the picture several times;
  // png_write_image runs those passes itself.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

std::string JpegBytes(int w, int h, uint32_t rgb, int quality) {
  JpegSpec spec;
  spec.w = w;
  spec.h = h;
  spec.quality = quality;
  for (uint32_t& q : spec.quadrants) q = rgb;
  return JpegBytes(spec);
}

namespace {

// An APP1 Exif segment's data: "Exif\0\0", a little-endian TIFF header and
// IFD0 with the one entry Orientation (0x0112, SHORT, 1 value).
std::string ExifOrientation(int orientation) {
  const unsigned char data[] = {'E', 'x', 'i', 'f', 0, 0,                  // identifier
                                'I', 'I', 42, 0, 8, 0, 0, 0,               // TIFF header, IFD0 at 8
                                1, 0,                                      // one entry
                                0x12, 0x01, 3, 0, 1, 0, 0, 0,              // Orientation, SHORT, 1
                                static_cast<unsigned char>(orientation), 0, 0, 0,
                                0, 0, 0, 0};                               // no next IFD
  // The length is passed explicitly because the data contains zero bytes, where a plain C string
  // would end.
  return std::string(reinterpret_cast<const char*>(data), sizeof data);
}

}  // namespace

std::string JpegBytes(const JpegSpec& spec) {
  if (spec.w <= 0 || spec.h <= 0) throw std::invalid_argument("picture without pixels");
  const int channels = spec.cmyk ? 4 : 3;
  std::vector<unsigned char> pixels(static_cast<size_t>(spec.w) * spec.h * channels);
  for (int y = 0; y < spec.h; ++y) {
    for (int x = 0; x < spec.w; ++x) {
      const uint32_t c = spec.quadrants[(y < spec.h / 2 ? 0 : 2) + (x < spec.w / 2 ? 0 : 1)];
      unsigned char* p = &pixels[(static_cast<size_t>(y) * spec.w + x) * channels];
      for (int k = 0; k < channels; ++k) {
        // Takes the highest used byte first: RGB reads 0xRRGGBB, CMYK reads 0xCCMMYYKK. Full cyan,
        // 0xFF000000, is stored as 0, 255, 255, 255 after the inversion.
        const auto v = static_cast<unsigned char>(c >> (8 * (channels - 1 - k)));
        p[k] = spec.cmyk ? static_cast<unsigned char>(255 - v) : v;  // Adobe CMYK: inverted
      }
    }
  }
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = static_cast<JDIMENSION>(spec.w);
  cinfo.image_height = static_cast<JDIMENSION>(spec.h);
  cinfo.input_components = channels;
  cinfo.in_color_space = spec.cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&cinfo);  // CMYK: also the Adobe marker
  jpeg_set_quality(&cinfo, spec.quality, TRUE);
  // Has to come after jpeg_set_defaults, which clears the scan script this call sets up.
  if (spec.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  // An orientation of 0 means no Exif segment. libjpeg accepts extra markers only between
  // jpeg_start_compress and the first scanline.
  if (spec.exifOrientation != 0) {
    const std::string exif = ExifOrientation(spec.exifOrientation);
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.data()),
                      static_cast<unsigned>(exif.size()));
  }
  const size_t stride = static_cast<size_t>(spec.w) * channels;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = pixels.data() + cinfo.next_scanline * stride;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  // Copied after finishing, when size and pointer are final, and before the free, since libjpeg
  // leaves the buffer to the caller.
  std::string bytes(reinterpret_cast<const char*>(out), outSize);
  jpeg_destroy_compress(&cinfo);
  std::free(out);
  return bytes;
}

void WritePng(const std::string& path, int w, int h, uint32_t rgb) {
  WriteFile(path, PngBytes(w, h, rgb));
}

void WriteJpeg(const std::string& path, int w, int h, uint32_t rgb, int quality) {
  // The bytes are made before WriteFile is called, so a size without pixels throws before the file
  // is touched.
  WriteFile(path, JpegBytes(w, h, rgb, quality));
}

}  // namespace tovtest
