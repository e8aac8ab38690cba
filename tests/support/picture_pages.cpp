// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tests/support/picture_pages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <openjpeg.h>
#include <tiffio.h>
#include <zlib.h>

#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"

namespace tovtest {

// Encodes generated samples with zlib, libjpeg, OpenJPEG and libtiff, and wraps the results as
// image XObjects in small PDFs. Pixels come from PatternSamples, or from OneBitRows for one-bit
// pictures. PicturePages pairs the bytes with a matching dictionary in a Picture and passes it to
// OnePage, which numbers the objects through PdfBuilder. The order of pictures matters: the first
// one gets object number 3, and the mask pages refer to it by that number. JpxCodestream and
// CcittG4 work through a temporary file and return an empty string on failure, which leaves their
// page out of the list.
std::string PatternSamples(int w, int h, int n) {
  std::string s(static_cast<size_t>(w) * h * n, '\0');
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < n; ++c) {
        // Stripes one sample wide in one channel, steps in another: a row or
        // column off by one changes the value.
        const int v = c == 0 ? ((x + y) % 2) * 200 + (y * 7) % 50
                    : c == 1 ? (x * 255) / (w > 1 ? w - 1 : 1)
                    : c == 2 ? ((y / 3) % 2) * 180 + (x % 5) * 15
                             : (x * y) % 97;
        // Samples are interleaved, rows top to bottom. With w = 48 and n = 3, channel 1 of the
        // sample at x = 2, y = 1 lands at (48 + 2) * 3 + 1 = 151. The formulas above stay within 0
        // to 255, so the cast loses nothing.
        s[(static_cast<size_t>(y) * w + x) * n + c] = static_cast<char>(v);
      }
  return s;
}

namespace {

std::string Deflate(const std::string& data) {
  // compressBound gives the worst-case size, so the buffer is large enough even for data that does
  // not shrink. compress2 then overwrites size with the real length, and the resize below cuts the
  // unused tail, which would otherwise follow the zlib data into the PDF stream.
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(), 9);
  out.resize(size);
  return out;
}

// A JPEG of samples (RGB, or CMYK stored inverted as Photoshop does).
std::string Jpeg(int w, int h, bool cmyk, const std::string& samples) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  // jpeg_mem_dest allocates and grows this buffer itself. The caller owns it afterwards:
  // jpeg_destroy_compress does not release it, hence the separate free below.
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = w;
  cinfo.image_height = h;
  cinfo.input_components = cmyk ? 4 : 3;
  cinfo.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  // Must follow in_color_space, because the defaults (component layout, sampling, markers) are
  // chosen from it, and must precede the quality, which it would reset.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 92, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const size_t stride = static_cast<size_t>(w) * cinfo.input_components;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<char*>(samples.data()) + cinfo.next_scanline * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  // The pointer and size are final only after jpeg_finish_compress has flushed the last bytes, so
  // the copy is made here and not earlier.
  std::string bytes(reinterpret_cast<char*>(out), outSize);
  std::free(out);
  jpeg_destroy_compress(&cinfo);
  return bytes;
}

// A page with the given image XObjects (name -> dictionary entries and
// data) and contents.
struct Picture {
  std::string name;
  std::string dict;  // without /Type /Subtype /Length
  std::string data;
};

// Numbers are handed out as catalog 1, page tree 2, pictures from 3 in the order given, then the
// content stream and the page. Adding an object before the pictures would break the "3 0 R"
// references in PicturePages. moreResources is placed inside /Resources, after the /XObject
// dictionary.
std::string OnePage(double w, double h, const std::vector<Picture>& pictures, const std::string& content,
                    const std::string& moreResources = "") {
  PdfBuilder b;
  // Both numbers are taken early because the page needs its parent's number, while the tree's body
  // needs the page's number and can only be set afterwards.
  const int catalog = b.Reserve(), tree = b.Reserve();
  std::string xobjects;
  for (const Picture& p : pictures) {
    const int obj = b.AddStream("/Type /XObject /Subtype /Image " + p.dict, p.data);
    xobjects += "/" + p.name + " " + std::to_string(obj) + " 0 R ";
  }
  const int contents = b.AddStream("", content);
  char box[96];
  std::snprintf(box, sizeof box, "[0 0 %g %g]", w, h);
  const int page = b.Add("<< /Type /Page /Parent " + std::to_string(tree) + " 0 R /MediaBox " + box +
                         " /Resources << /XObject << " + xobjects + ">> " + moreResources + ">> /Contents " +
                         std::to_string(contents) + " 0 R >>");
  b.Set(tree, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
  return b.Build(catalog);
}

std::string Size(int w, int h) { return "/Width " + std::to_string(w) + " /Height " + std::to_string(h) + " "; }

// Suits n = 1 (grey) or n = 3 (RGB), since the colour space has to agree with the number of
// samples for each pixel. Entries in more end up in the image dictionary, which is how the masks,
// /Decode and /Interpolate get in.
Picture Flate(const std::string& name, int w, int h, int n, const std::string& more = "") {
  return {name,
          Size(w, h) + "/ColorSpace " + (n == 1 ? "/DeviceGray" : "/DeviceRGB") +
              " /BitsPerComponent 8 /Filter /FlateDecode " + more,
          Deflate(PatternSamples(w, h, n))};
}

// 1-bit rows (MSB first) of a pattern of bars and a diagonal.
std::string OneBitRows(int w, int h) {
  // Each row starts on a byte boundary, as PDF and TIFF expect: a width of 50 takes 7 bytes, with
  // the last 6 bits left at zero.
  const int stride = (w + 7) / 8;
  std::string rows(static_cast<size_t>(stride) * h, '\0');
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Bars three samples wide repeat every nine columns and move by one bar every two rows. The
      // diagonal and the dotted line on every seventh row break that repetition.
      const bool on = ((x / 3 + y / 2) % 3 == 0) || x == y || (y % 7 == 0 && x % 2 == 0);
      // For x = 10 this sets bit 0x80 >> 2 = 0x20 of the row's second byte.
      if (on) rows[static_cast<size_t>(y) * stride + x / 8] |= static_cast<char>(0x80 >> (x % 8));
    }
  return rows;
}

}  // namespace

std::string JpxCodestream(int w, int h, int n) {
  // Room for three components, so n must not exceed 3.
  opj_image_cmptparm_t params[3];
  std::memset(params, 0, sizeof params);
  for (int c = 0; c < n; ++c) {
    params[c].dx = params[c].dy = 1;
    params[c].w = w;
    params[c].h = h;
    params[c].prec = 8;
    params[c].sgnd = 0;
  }
  opj_image_t* image = opj_image_create(n, params, n == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
  if (image == nullptr) return {};
  image->x0 = image->y0 = 0;
  image->x1 = w;
  image->y1 = h;
  const std::string samples = PatternSamples(w, h, n);
  // OpenJPEG keeps each component in a plane of its own, so the interleaved samples are split
  // here. The cast to unsigned char matters where char is signed: 200 would otherwise arrive as
  // -56.
  for (int c = 0; c < n; ++c)
    for (int i = 0; i < w * h; ++i) image->comps[c].data[i] = static_cast<unsigned char>(samples[i * n + c]);
  opj_cparameters_t cp;
  opj_set_default_encoder_parameters(&cp);
  cp.tcp_numlayers = 1;
  cp.tcp_rates[0] = 0;  // lossless
  cp.cp_disto_alloc = 1;
  // Each further resolution halves the picture, and the smallest must still have a pixel in both
  // directions. 64 x 48 reaches the limit of 6, while 2 x 2 stops at 2.
  int resolutions = 1;
  while (resolutions < 6 && (w >> resolutions) >= 1 && (h >> resolutions) >= 1) ++resolutions;
  cp.numresolution = resolutions;
  TempDir dir;
  const std::string path = dir.File("picture.j2k");
  std::string out;
  // J2K means the bare codestream without the JP2 boxes that would name a colour space, so the jpx
  // page states /ColorSpace in its dictionary.
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
  opj_stream_t* stream = nullptr;
  if (codec != nullptr && opj_setup_encoder(codec, &cp, image)) {
    stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
    if (stream != nullptr && opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
        opj_end_compress(codec, stream)) {
      // Destroying the stream closes the file, so all the bytes are written before ReadFile opens
      // it. The null afterwards keeps the cleanup below from destroying it twice.
      opj_stream_destroy(stream);
      stream = nullptr;
      out = ReadFile(path);
    }
  }
  if (stream != nullptr) opj_stream_destroy(stream);
  if (codec != nullptr) opj_destroy_codec(codec);
  opj_image_destroy(image);
  return out;
}

std::string CcittG4(int w, int h) {
  TempDir dir;
  const std::string path = dir.File("picture.tif");
  // This setting is global to the process and stays in force after the function returns.
  TIFFSetWarningHandler(nullptr);
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (tif == nullptr) return {};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);  // 1 = black
  TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  // The whole picture goes into one strip, so strip 0 read back below is the complete Group 4
  // data.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
  std::string rows = OneBitRows(w, h);
  const int stride = (w + 7) / 8;
  bool ok = true;
  // Stops at the first row that fails. The file is still closed before the result is looked at.
  for (int y = 0; y < h && ok; ++y) ok = TIFFWriteScanline(tif, &rows[static_cast<size_t>(y) * stride], y, 0) == 1;
  TIFFClose(tif);
  if (!ok) return {};
  // Opened again to take the coded strip as it stands, without the TIFF header and directory
  // around it. PDF's CCITTFaxDecode wants just these bytes.
  tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return {};
  const tmsize_t size = TIFFRawStripSize(tif, 0);
  std::string out;
  if (size > 0) {
    out.resize(static_cast<size_t>(size));
    if (TIFFReadRawStrip(tif, 0, &out[0], size) != size) out.clear();
  }
  TIFFClose(tif);
  return out;
}

std::vector<PicturePage> PicturePages() {
  std::vector<PicturePage> pages;
  // Odd page sizes: odd bitmap heights at most zooms.
  const double W = 601, H = 777;

  // Scaled up (drawn straight from the samples) and down (through the
  // engine's scaler).
  pages.push_back({"dct-rgb-up",
                   OnePage(W, H, {{"Im", Size(48, 37) + "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                                   Jpeg(48, 37, false, PatternSamples(48, 37, 3))}},
                           "q 500 0 0 400 50.5 200.25 cm /Im Do Q")});
  // The /Decode array turns each of the four channels round, so a stored 255 counts as no ink.
  pages.push_back({"dct-cmyk",
                   OnePage(W, H, {{"Im", Size(40, 90) + "/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Decode [1 0 1 0 1 0 1 0] /Filter /DCTDecode",
                                   Jpeg(40, 90, true, PatternSamples(40, 90, 4))}},
                           "q 300 0 0 700 150 40 cm /Im Do Q")});
  // 900 x 1100 samples are drawn at 450 x 550 units, half a unit for each sample.
  pages.push_back({"dct-rgb-down",
                   OnePage(W, H, {{"Im", Size(900, 1100) + "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                                   Jpeg(900, 1100, false, PatternSamples(900, 1100, 3))}},
                           "q 450 0 0 550 70 110 cm /Im Do Q")});
  pages.push_back({"flate-2x2-page", OnePage(W, H, {Flate("Im", 2, 2, 3)}, "q 601 0 0 777 0 0 cm /Im Do Q"), true});
  pages.push_back({"flate-odd", OnePage(W, H, {Flate("Im", 37, 23, 3)}, "q 333.3 0 0 211.7 77.7 301.1 cm /Im Do Q")});
  // A turn of 30 degrees with sides of 300 units: 300 * cos 30 = 259.8 and 300 * sin 30 = 150.
  pages.push_back({"flate-rotated",
                   OnePage(W, H, {Flate("Im", 64, 48, 3)}, "q 259.8 150 -150 259.8 300 200 cm /Im Do Q")});
  {
    Picture mask = Flate("Mk", 64, 48, 1);
    // The soft mask is its own object: written as a picture of the page's
    // resources and referred to by number (the builder numbers the page's
    // pictures in order, after the catalog and the page tree: 3, 4, ...).
    pages.push_back({"soft-mask",
                     OnePage(W, H, {mask, Flate("Im", 64, 48, 3, "/SMask 3 0 R")},
                             "q 400 0 0 300 100 250 cm /Im Do Q")});
  }
  {
    // In a mask with the default decoding, 1 bits hide the base picture and 0 bits let it show.
    const Picture stencil = {"St", Size(64, 48) + "/ImageMask true /BitsPerComponent 1", OneBitRows(64, 48)};
    pages.push_back({"stencil-mask",
                     OnePage(W, H, {stencil, Flate("Im", 64, 48, 3, "/Mask 3 0 R")},
                             "q 420 0 0 310 90 230 cm /Im Do Q")});
  }
  // Leaves out pixels with red 0 to 120 and blue 0 to 100; the green range excludes nothing. Pixel
  // (0, 0) has red 0 and blue 0 and vanishes, while (1, 0) has red 200 and is painted.
  pages.push_back({"colour-key", OnePage(W, H, {Flate("Im", 50, 40, 3, "/Mask [0 120 0 255 0 100]")},
                                          "q 380 0 0 290 110 240 cm /Im Do Q")});
  pages.push_back({"decode-array",
                   OnePage(W, H, {Flate("Im", 45, 35, 1, "/Decode [1 0]")}, "q 360 0 0 280 120 250 cm /Im Do Q")});
  pages.push_back({"interpolate",
                   OnePage(W, H, {Flate("Im", 12, 9, 3, "/Interpolate true")}, "q 480 0 0 360 60 200 cm /Im Do Q")});
  // /Decode [1 0] reverses the mask, so here the 1 bits are painted, in the fill colour that rg
  // sets before Do.
  pages.push_back({"image-mask",
                   OnePage(W, H, {{"Im", Size(64, 48) + "/ImageMask true /BitsPerComponent 1 /Decode [1 0]",
                                   OneBitRows(64, 48)}},
                           "q 0.2 0.4 0.8 rg 400 0 0 300 100 250 cm /Im Do Q")});
  const std::string jpx = JpxCodestream(64, 48, 3);
  if (!jpx.empty())
    pages.push_back({"jpx", OnePage(W, H, {{"Im", Size(64, 48) + "/BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /JPXDecode", jpx}},
                                    "q 420 0 0 315 90 230 cm /Im Do Q")});
  // The size is repeated in /Columns and /Rows of the dictionary below; they must change together,
  // since the coded data carries no size. /K -1 selects Group 4.
  const std::string g4 = CcittG4(200, 150);
  if (!g4.empty())
    pages.push_back({"ccitt-g4",
                     OnePage(W, H, {{"Im", Size(200, 150) + "/ColorSpace /DeviceGray /BitsPerComponent 1 "
                                           "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 200 /Rows 150 >>", g4}},
                             "q 500 0 0 375 50 200 cm /Im Do Q")});
  // A scanned page: one grey picture over the whole page.
  pages.push_back({"scan", OnePage(W, H, {Flate("Im", 300, 389, 1)}, "q 601 0 0 777 0 0 cm /Im Do Q"), true});
  // Two pictures one above the other, a gap between them.
  pages.push_back({"two-pictures", OnePage(W, H, {Flate("A", 40, 30, 3), Flate("B", 31, 41, 3)},
                                           "q 500 0 0 300 50 450 cm /A Do Q q 500 0 0 300 50 50 cm /B Do Q")});
  return pages;
}

}  // namespace tovtest
