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
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
    throw std::runtime_error("png_image_write_to_memory failed");
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr))
    throw std::runtime_error("png_image_write_to_memory failed");
  bytes.resize(size);
  return bytes;
}

std::string JpegBytes(int w, int h, uint32_t rgb, int quality) {
  std::vector<unsigned char> pixels = Pixels(w, h, rgb);
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);  // errors print and exit: fine for a test writer
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const size_t stride = static_cast<size_t>(w) * 3;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = pixels.data() + cinfo.next_scanline * stride;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::string bytes(reinterpret_cast<const char*>(out), outSize);
  jpeg_destroy_compress(&cinfo);
  std::free(out);
  return bytes;
}

void WritePng(const std::string& path, int w, int h, uint32_t rgb) {
  WriteFile(path, PngBytes(w, h, rgb));
}

void WriteJpeg(const std::string& path, int w, int h, uint32_t rgb, int quality) {
  WriteFile(path, JpegBytes(w, h, rgb, quality));
}

}  // namespace tovtest
