// SPDX-License-Identifier: AGPL-3.0-or-later
// PNG files that a PDF can hold as they are.
//
// The pixel data of a PNG (its IDAT chunks) is a zlib stream of rows, each
// row led by its PNG filter byte. A PDF image with /Filter /FlateDecode and
// /DecodeParms << /Predictor 15 /Colors n /BitsPerComponent b /Columns w >>
// is that very stream, so a plain PNG needs neither decoding nor compressing
// again: its compressed data goes into the PDF byte for byte, as a JPEG's
// does (a palette PNG's with an /Indexed colour space). Everything that this
// form cannot carry (transparency, interlacing, 16-bit samples, a damaged or
// cut file) is left to the engine's own PNG decoder.
#ifndef TOVPDF_CREATE_PNG_STORED_FORM_H
#define TOVPDF_CREATE_PNG_STORED_FORM_H

#include <cstddef>
#include <cstdint>

namespace tov::create {

struct PngStoredForm {
  int width = 0;
  int height = 0;
  int bitsPerComponent = 0;  // 1, 2, 4 or 8 for grey and palette; 8 for RGB
  int colors = 0;            // 1 grey or palette index, 3 RGB
  bool indexed = false;      // the samples index the palette
  std::size_t paletteOffset = 0;   // of the PLTE chunk's data (RGB triples)
  int paletteEntries = 0;
  std::size_t firstDataChunk = 0;  // offset of the first IDAT chunk
  std::size_t dataBytes = 0;       // the IDAT chunks' data, all together
};

// True when the size bytes at data are a whole, intact PNG that can be
// stored as it is: the signature; IHDR first; every chunk inside the file
// with a right CRC; IEND at the end; no interlace; grey or palette of 1 to 8
// bits or RGB of 8 bits; for a palette one PLTE before the data with no more
// entries than the bit depth can index; no tRNS (transparency) and no
// unknown critical chunk; one run of IDAT chunks that starts a zlib stream. Fills out only then. Reads nothing
// outside data and allocates nothing.
bool ReadPngStoredForm(const unsigned char* data, std::size_t size, PngStoredForm* out) noexcept;

// Copies the IDAT chunks' data (form.dataBytes bytes) of the PNG that
// ReadPngStoredForm accepted into dst.
void CopyPngImageData(const unsigned char* data, const PngStoredForm& form, unsigned char* dst) noexcept;

}  // namespace tov::create

#endif
