// SPDX-License-Identifier: AGPL-3.0-or-later
// Which PNG files go into a PDF as they are.
#include "create/png_stored_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zlib.h>

#include "tests/support/pictures.h"

using tov::create::CopyPngImageData;
using tov::create::PngStoredForm;
using tov::create::ReadPngStoredForm;
using tovtest::PngSpec;

namespace {

bool Read(const std::string& bytes, PngStoredForm* form) {
  return ReadPngStoredForm(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), form);
}

PngSpec Kind(int colorType, int bitDepth) {
  PngSpec spec;
  spec.w = 13;
  spec.h = 7;
  spec.colorType = colorType;
  spec.bitDepth = bitDepth;
  return spec;
}

// Offset of the (first) chunk of the given type.
size_t ChunkAt(const std::string& png, const char* type) { return png.find(type) - 4; }

std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A chunk with its length and CRC (zlib's crc32, as the file format defines it).
std::string Chunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return Be32(static_cast<uint32_t>(data.size())) + body + Be32(static_cast<uint32_t>(crc));
}

TEST(PngStoredForm, TakesPlainGreyRgbAndPalette) {
  struct Case {
    int colorType, bitDepth, colors;
  } cases[] = {{0, 1, 1}, {0, 2, 1}, {0, 4, 1}, {0, 8, 1}, {2, 8, 3}, {3, 2, 1}, {3, 8, 1}};
  for (const Case& c : cases) {
    PngStoredForm form;
    ASSERT_TRUE(Read(tovtest::PngBytes(Kind(c.colorType, c.bitDepth)), &form))
        << "type " << c.colorType << " depth " << c.bitDepth;
    EXPECT_EQ(form.width, 13);
    EXPECT_EQ(form.height, 7);
    EXPECT_EQ(form.colors, c.colors);
    EXPECT_EQ(form.bitsPerComponent, c.bitDepth);
    EXPECT_EQ(form.indexed, c.colorType == 3);
    EXPECT_EQ(form.paletteEntries, c.colorType == 3 ? 4 : 0);  // the writer's four colours
  }
}

TEST(PngStoredForm, LeavesEveryOtherKindToTheDecoder) {
  struct Case {
    const char* what;
    PngSpec spec;
  } cases[] = {
      {"grey 16", Kind(0, 16)}, {"rgb 16", Kind(2, 16)}, {"grey alpha", Kind(4, 8)}, {"rgba", Kind(6, 8)},
  };
  for (const auto& c : cases) {
    PngStoredForm form;
    EXPECT_FALSE(Read(tovtest::PngBytes(c.spec), &form)) << c.what;
  }
  PngSpec interlaced = Kind(2, 8);
  interlaced.interlaced = true;
  PngSpec keyed = Kind(2, 8);
  keyed.colourKey = true;
  PngSpec keyedGrey = Kind(0, 8);
  keyedGrey.colourKey = true;
  PngSpec keyedPalette = Kind(3, 8);
  keyedPalette.colourKey = true;
  PngStoredForm form;
  EXPECT_FALSE(Read(tovtest::PngBytes(interlaced), &form));
  EXPECT_FALSE(Read(tovtest::PngBytes(keyed), &form));
  EXPECT_FALSE(Read(tovtest::PngBytes(keyedGrey), &form));
  EXPECT_FALSE(Read(tovtest::PngBytes(keyedPalette), &form));
}

TEST(PngStoredForm, RefusesDamagedAndCutFiles) {
  const std::string good = tovtest::PngBytes(200, 100, 0x336699);
  PngStoredForm form;
  ASSERT_TRUE(Read(good, &form));

  // Any cut, even one byte short of the end, loses IEND or a CRC.
  for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(Read(good.substr(0, n), &form)) << n;

  // A flipped byte anywhere after the signature breaks a CRC or a length.
  for (size_t i = 8; i < good.size(); ++i) {
    std::string bad = good;
    bad[i] = static_cast<char>(bad[i] ^ 0x10);
    EXPECT_FALSE(Read(bad, &form)) << i;
  }

  std::string notPng = good;
  notPng[1] = 'Q';
  EXPECT_FALSE(Read(notPng, &form));
  EXPECT_FALSE(ReadPngStoredForm(nullptr, 0, &form));
}

TEST(PngStoredForm, NeedsOneRunOfImageDataStartingAZlibStream) {
  const std::string good = tovtest::PngBytes(20, 20, 0x808080);
  const size_t idat = ChunkAt(good, "IDAT");
  const size_t iend = ChunkAt(good, "IEND");
  const std::string head = good.substr(0, idat);
  const std::string data = good.substr(idat + 8, iend - idat - 12);
  const std::string end = good.substr(iend);
  PngStoredForm form;

  // The data split over two chunks, with an empty one between: still one run.
  const std::string split = head + Chunk("IDAT", data.substr(0, 1)) + Chunk("IDAT", "") +
                            Chunk("IDAT", data.substr(1)) + end;
  ASSERT_TRUE(Read(split, &form));
  EXPECT_EQ(form.dataBytes, data.size());
  std::vector<unsigned char> copied(form.dataBytes);
  CopyPngImageData(reinterpret_cast<const unsigned char*>(split.data()), form, copied.data());
  EXPECT_EQ(std::string(copied.begin(), copied.end()), data);

  // Text between the data chunks: two runs.
  EXPECT_FALSE(Read(head + Chunk("IDAT", data.substr(0, 5)) + Chunk("tEXt", "a\0b") +
                        Chunk("IDAT", data.substr(5)) + end,
                    &form));
  // Text after the data is fine, an unknown critical chunk is not.
  EXPECT_TRUE(Read(head + Chunk("IDAT", data) + Chunk("tEXt", std::string("k\0v", 3)) + end, &form));
  EXPECT_FALSE(Read(head + Chunk("IDAT", data) + Chunk("ABCD", "x") + end, &form));
  // A palette PNG needs one palette before its data, with no more entries
  // than its bit depth can index.
  const std::string palette = tovtest::PngBytes(Kind(3, 2));
  const size_t plte = ChunkAt(palette, "PLTE");
  const size_t pIdat = ChunkAt(palette, "IDAT");
  const std::string pHead = palette.substr(0, plte);
  const std::string plteChunk = palette.substr(plte, pIdat - plte);
  const std::string pRest = palette.substr(pIdat);
  const std::string entries = plteChunk.substr(8, plteChunk.size() - 12);
  ASSERT_TRUE(Read(pHead + plteChunk + pRest, &form));
  EXPECT_FALSE(Read(pHead + pRest, &form));
  EXPECT_FALSE(Read(pHead + plteChunk + plteChunk + pRest, &form));
  EXPECT_FALSE(Read(pHead + Chunk("PLTE", entries + entries) + pRest, &form));  // 8 > 2 bits
  EXPECT_FALSE(Read(pHead + Chunk("PLTE", entries.substr(1)) + pRest, &form));  // not triples
  const size_t pIend = ChunkAt(palette, "IEND");
  EXPECT_FALSE(Read(pHead + palette.substr(pIdat, pIend - pIdat) + plteChunk + palette.substr(pIend), &form));

  // No data at all, or data that is no zlib stream.
  EXPECT_FALSE(Read(head + end, &form));
  std::string notZlib = data;
  notZlib[0] = 0x79;
  EXPECT_FALSE(Read(head + Chunk("IDAT", notZlib) + end, &form));
}

}  // namespace
