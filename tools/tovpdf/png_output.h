// SPDX-License-Identifier: AGPL-3.0-or-later
// Writing what the module renders as PNG files.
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

// Writes an 8-bit RGBA PNG or exits with a message.
void WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height);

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
                     Drawing drawing = Drawing::kModuleAnnotations);

}  // namespace cli

#endif
