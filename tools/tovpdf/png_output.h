// SPDX-License-Identifier: AGPL-3.0-or-later
// Writing what the module renders as pictures: PNG, or the plain
// uncompressed PNM family (.pnm, .pgm, .pam) that mutool draw also writes.
#ifndef TOVPDF_TOOLS_PNG_OUTPUT_H
#define TOVPDF_TOOLS_PNG_OUTPUT_H

#include <tovpdf/tovpdf.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// The module's bitmap is BGRA with premultiplied alpha; PNG stores RGBA with
// straight alpha. Fully transparent pixels become 0, 0, 0, 0.
std::vector<uint8_t> ToStraightRgba(const uint8_t* bgra, size_t pixels);

// The kinds of picture file, by the name's extension (any case).
enum class PictureFormat {
  kPng,  // .png: 8-bit RGBA
  kPnm,  // .pnm, .ppm: binary RGB (P6)
  kPgm,  // .pgm: binary grey (P5), grey as the engine converts RGB
  kPam,  // .pam: P7, RGB, or RGB_ALPHA when transparent
};

// The format a name ends in; false when it ends in none of them.
// Params: name, a file name ("-" is no picture name); out, the format.
bool PictureFormatOf(const std::string& name, PictureFormat* out);

// Whether the format keeps transparency (.png and .pam do).
bool HasTransparency(PictureFormat format);

// Writes an 8-bit RGBA PNG or exits with a message.
void WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height);

// Writes straight RGBA pixels as format to path; ends the command (status
// 1) with the reason, "the disk is full" among them, when that fails.
// alpha: keep the alpha channel where the format can (.png always has one).
void WritePicture(const std::string& path, PictureFormat format, const std::vector<uint8_t>& rgba, int width,
                  int height, bool alpha);

// Renders page at zoom (on white unless transparent) and writes it to path;
// exits with a message when the page cannot be rendered. Returns the size.
struct PngSize {
  int width;
  int height;
};
// What is drawn: the module's own annotations (Render), every annotation
// (the reader extension's RenderAll), or every annotation and the form
// fields.
enum class Drawing { kModuleAnnotations, kAllAnnotations, kAllAndWidgets };
PngSize WritePagePng(ITovPage* page, float zoom, bool transparent, const std::string& path,
                     Drawing drawing = Drawing::kModuleAnnotations, PictureFormat format = PictureFormat::kPng);

}  // namespace cli

#endif
