// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tovpdf/grey_output.h"

#include <png.h>

#include <cctype>
#include <cstdio>
#include <vector>

#include "tovpdf/exit_status.h"
#include "tovpdf/host.h"
#include "tovpdf/values.h"

namespace cli {

namespace {

// Turns the grey options of the command line into the module's options, has the e-paper extension
// draw a page in 8 or 4 bits a pixel, and writes the pixels as a PGM or a PNG. Options that do not
// fit together end the command by a thrown usage error, which needs no page. The extension that
// GreyExtensionOrExit returns later picks the writer in WritePageGrey, where anything other than
// ".png" goes to the PGM writer. Both writers answer false on failure and leave the message to
// WritePageGrey.
bool EndsWith(const std::string& name, const std::string& extension) {
  // A name that is nothing but the extension does not count: ".png" has 4 characters, and more
  // than 4 are needed.
  if (name.size() <= extension.size()) return false;
  // Only the name's letters are lowered, so the extension passed in must be in lower case:
  // "PAGE.PNG" matches ".png".
  for (size_t i = 0; i < extension.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[name.size() - extension.size() + i])) != extension[i])
      return false;
  return true;
}

// A binary PGM: maxval 255 for 8 bits, 15 for 4 (one byte a sample either
// way, as the format has it for maxvals below 256).
bool WritePgm(const std::string& path, ITovGreyBitmap* bitmap) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const int width = bitmap->GetWidth(), height = bitmap->GetHeight(), stride = bitmap->GetStride();
  const bool four = bitmap->GetBitsPerPixel() == 4;
  bool ok = std::fprintf(f, "P5\n%d %d\n%d\n", width, height, four ? 15 : 255) > 0;
  std::vector<uint8_t> row(static_cast<size_t>(width));
  for (int y = 0; ok && y < height; ++y) {
    // Rows start a stride apart, which need not equal the bytes their pixels take. The cast makes
    // the product a size_t, so a large bitmap does not overflow an int.
    const uint8_t* in = bitmap->GetPixels() + static_cast<size_t>(y) * stride;
    // With 4 bits, two pixels share a byte and the even x is in the high half: 0xA3 gives 10 for x
    // = 0 and 3 for x = 1.
    for (int x = 0; x < width; ++x) row[x] = four ? ((x & 1) != 0 ? in[x / 2] & 15 : in[x / 2] >> 4) : in[x];
    ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
  }
  // fclose stands first so that the file is closed after a failed write too. It also flushes the
  // last buffered bytes, so its own failure counts.
  return std::fclose(f) == 0 && ok;
}

// A grey PNG of 8 or 4 bits: PNG packs 4-bit samples as the module does,
// the left pixel in the high nibble. libpng reports errors by a long jump
// back here: nothing with a destructor lives in this frame.
bool WriteGreyPng(const char* path, const uint8_t* pixels, int width, int height, int stride, int bits) {
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // setjmp returns 0 on the first pass and nonzero when a libpng call below fails, which leads
  // into the same cleanup. The null test must come first, as png_jmpbuf needs a live png. Do not
  // change png, info or f between here and the last call that can fail: after the jump, changed
  // locals have no dependable value.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  // As the colour pictures: fewer filter trials, lighter compression.
  png_set_compression_level(png, 3);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bits,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // libpng reads only the bytes that the width needs, 3 for 5 pixels of 4 bits, so padding at the
  // end of a row is not written.
  for (int y = 0; y < height; ++y) png_write_row(png, pixels + static_cast<size_t>(y) * stride);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

}  // namespace

void AddGreyRenderOptions(CLI::App* cmd, GreyRenderOptions* o) {
  cmd->add_flag("--gray8", o->gray8, "draw in 8-bit grey (one byte a pixel) and write a PGM or a grey PNG");
  cmd->add_flag("--gray4", o->gray4, "draw in 16 levels of grey (4 bits a pixel), as an e-paper panel shows them");
  // Kept as text, like --dither, so that empty means not given; GreyOptionsOrExit checks the
  // value.
  cmd->add_option("--gamma", o->gamma, "grey contrast curve, 0.1 to 10: above 1 darkens text and thin lines (default 1)")
      ->type_name("G");
  cmd->add_option("--dither", o->dither, "dither smooth areas (pictures, shadings) to 16 levels: ordered or diffusion")
      ->type_name("KIND");
  cmd->add_flag("--invert", o->invert, "night: white on black (with --gray8 or --gray4)");
}

bool GreyAsked(const GreyRenderOptions& o) {
  return o.gray8 || o.gray4 || !o.gamma.empty() || !o.dither.empty() || o.invert;
}

TovGreyOptions GreyOptionsOrExit(const GreyRenderOptions& o, Drawing drawing, bool transparent) {
  if (o.gray8 && o.gray4) UsageError("give --gray8 or --gray4, not both");
  // Meant to be reached after GreyAsked has said true: without any grey option this would end the
  // command as well.
  if (!o.gray8 && !o.gray4) UsageError("--gamma, --dither and --invert go with --gray8 or --gray4");
  if (transparent) UsageError("grey pages are drawn on white: --transparent does not go with --gray8 or --gray4");
  TovGreyOptions options{sizeof(TovGreyOptions), o.gray4 ? 4 : 8, 0, TOV_DITHER_NONE, 1.0f};
  if (!o.gamma.empty()) options.gamma = static_cast<float>(ParseNumber(o.gamma, "--gamma", {0.1, 10}));
  if (o.dither == "ordered")
    options.dither = TOV_DITHER_ORDERED;
  else if (o.dither == "diffusion")
    options.dither = TOV_DITHER_DIFFUSION;
  else if (!o.dither.empty())
    UsageError("--dither takes ordered or diffusion, not '" + o.dither + "'");
  if (o.invert) options.flags |= TOV_GREY_INVERT;
  // The two tests add up: kAllAndWidgets gets both flags, kModuleAnnotations neither.
  if (drawing != Drawing::kModuleAnnotations) options.flags |= TOV_GREY_ALL_ANNOTATIONS;
  if (drawing == Drawing::kAllAndWidgets) options.flags |= TOV_GREY_WIDGETS;
  return options;
}

std::string GreyExtensionOrExit(const std::string& output) {
  // The result is in lower case however the name is written, since WritePageGrey compares it
  // exactly.
  if (output == "-" || EndsWith(output, ".pgm")) return ".pgm";
  if (EndsWith(output, ".png")) return ".png";
  UsageError("-o takes a name ending in .pgm or .png for a grey page (or - for a PGM on standard output), not '" +
             output + "'");
}

PngSize WritePageGrey(ITovPage* page, float zoom, const TovGreyOptions& options, const std::string& path,
                      const std::string& extension) {
  ITovEpaper* epaper = TovGetEpaper();
  ITovGreyBitmap* drawn = nullptr;
  if (epaper == nullptr || epaper->RenderGrey(page, zoom, &options, &drawn) != TOV_OK)
    Fail("page " + std::to_string(page->GetPageIndex() + 1) + " cannot be drawn at zoom " + PlainNumber(zoom) +
         " (too large for the memory there is?)");
  // Takes over the reference that RenderGrey handed out, so the bitmap is released on each way out
  // below, a throw from Fail included.
  Ref<ITovGreyBitmap> bitmap(drawn);
  const int width = bitmap->GetWidth(), height = bitmap->GetHeight();
  if (width <= 0 || height <= 0 || bitmap->GetPixels() == nullptr)
    Fail("page " + std::to_string(page->GetPageIndex() + 1) + " has no pixels at zoom " + PlainNumber(zoom));
  const bool ok = extension == ".png"
                      ? WriteGreyPng(path.c_str(), bitmap->GetPixels(), width, height, bitmap->GetStride(),
                                     bitmap->GetBitsPerPixel())
                      : WritePgm(path, bitmap.get());
  if (!ok) Fail("cannot write the grey picture " + path);
  return PngSize{width, height};
}

}  // namespace cli
