// SPDX-License-Identifier: AGPL-3.0-or-later
// The grey forms of `tovpdf render` (--gray8, --gray4, --gamma, --dither,
// --invert): a page drawn through the e-paper extension and written as a
// PGM (P5, maxval 255, or 15 for 4 bits) or a grey PNG (8 or 4 bits).
#ifndef TOVPDF_TOOLS_GREY_OUTPUT_H
#define TOVPDF_TOOLS_GREY_OUTPUT_H

#include <CLI/CLI.hpp>
#include <tovpdf/tovpdf_epaper.h>

#include <string>

#include "tovpdf/png_output.h"

namespace cli {

struct GreyRenderOptions {
  bool gray8 = false;
  bool gray4 = false;
  std::string gamma;
  std::string dither;
  bool invert = false;
};

// Adds the grey options to the render command.
void AddGreyRenderOptions(CLI::App* cmd, GreyRenderOptions* o);

// True when any grey option was given.
bool GreyAsked(const GreyRenderOptions& o);

// The module's options for what the command line asks (the drawing picks
// the annotations); a usage error (status 2) for values that do not hold
// together: --gamma, --dither or --invert without --gray8 or --gray4, both
// of those, --transparent with either, an unknown --dither or a --gamma
// outside 0.1 .. 10.
TovGreyOptions GreyOptionsOrExit(const GreyRenderOptions& o, Drawing drawing, bool transparent);

// Checks the output's name for a grey drawing: .pgm or .png (or -); a
// usage error otherwise. Returns the extension (".pgm" or ".png"; ".pgm"
// for standard output).
std::string GreyExtensionOrExit(const std::string& output);

// Draws page at zoom with options and writes it to path as the extension
// says; ends the command (status 1) when the page cannot be drawn or the
// file written. Returns the size.
PngSize WritePageGrey(ITovPage* page, float zoom, const TovGreyOptions& options, const std::string& path,
                      const std::string& extension);

}  // namespace cli

#endif
