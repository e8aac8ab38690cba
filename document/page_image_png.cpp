// SPDX-License-Identifier: AGPL-3.0-or-later
#include "document/page_image_png.h"

#include <png.h>

#include <cstdio>
#include <string>

#include "engine/engine_locks.h"
#include "platform/temp_file.h"

namespace tov::document {

namespace {

constexpr int kRowsBetweenGiveWays = 16;

// libpng reports errors with longjmp to png_jmpbuf: this function keeps to
// plain data so that nothing with a destructor is skipped.
bool Encode(FILE* file, const uint8_t* pixels, int width, int height, int stride) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  // Measured on typeset manuals: with no row filter, deflate level 2 makes
  // page images about 1.1 times the size of the default settings' in well
  // under half the time; the row filters cost time and, on white pages with
  // anti-aliased text, save nothing.
  png_set_compression_level(png, 2);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // A thread that gives way to more urgent work does so here too: the
    // encoding is much of an image's time, and it takes no engine lock.
    if (y % kRowsBetweenGiveWays == 0) tov::engine::EngineLocks::GiveWayNow();
    png_write_row(png, const_cast<png_bytep>(pixels + static_cast<ptrdiff_t>(y) * stride));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteRgbaPng(const char* utf8Path, const uint8_t* pixels, int width, int height,
                  int stride) noexcept {
  if (utf8Path == nullptr || pixels == nullptr || width <= 0 || height <= 0) return false;
  std::string temp;
  try {
    temp = tov::platform::CreateTempFileBeside(utf8Path);
  } catch (...) {
    return false;  // no memory for the name
  }
  if (temp.empty()) return false;
  FILE* file = std::fopen(temp.c_str(), "wb");
  bool ok = file != nullptr && Encode(file, pixels, width, height, stride);
  if (file != nullptr) ok = (std::fclose(file) == 0) && ok;
  ok = ok && tov::platform::ReplaceFile(temp.c_str(), utf8Path);
  if (!ok) tov::platform::RemoveFile(temp.c_str());
  return ok;
}

}  // namespace tov::document
