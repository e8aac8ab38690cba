// SPDX-License-Identifier: AGPL-3.0-or-later
// A folder of pictures to a PDF, read back with the engine.
#include "create/image_folder_pdf.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "create/image_pdf_builder.h"
#include "engine/engine_call.h"
#include "tests/support/files.h"
#include "tests/support/pictures.h"

namespace fs = std::filesystem;
using tov::create::CreatePdfFromImageFolder;
using tov::create::ImageEntry;
using tov::create::ImagePdfBuilder;
using tovtest::TempDir;
using tovtest::U16;

namespace {

// What a written page holds.
struct PageRead {
  fz_rect mediaBox{};
  int rotate = -1;
  std::string content;       // the decoded content stream
  int xobjectCount = 0;
  std::string xobjectName;   // the one image resource's key
  std::string imageFilter;   // its /Filter ("" for none)
  std::string imageRaw;      // its stream as stored
  int imageWidth = 0, imageHeight = 0;
  int predictor = 0;         // its /DecodeParms /Predictor (0 for none)
  bool softMask = false;     // it has an /SMask
};

struct PdfRead {
  bool opened = false;
  std::vector<PageRead> pages;
  int imageObjects = 0;  // objects of the file that are images (pages or not)
};

std::string Take(fz_context* ctx, fz_buffer* buffer) {
  std::string s;
  if (buffer != nullptr) {
    unsigned char* data = nullptr;
    const size_t n = fz_buffer_storage(ctx, buffer, &data);
    s.assign(reinterpret_cast<const char*>(data), n);
    fz_drop_buffer(ctx, buffer);
  }
  return s;
}

PdfRead ReadPdf(const std::string& path) {
  PdfRead out;
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  pdf_document* doc = nullptr;
  int count = 0, objects = 0;
  const std::string utf8 = path;
  const char* p = utf8.c_str();
  out.opened = EngineTry(ctx, [&] {
                 doc = pdf_open_document(ctx, p);
                 count = pdf_count_pages(ctx, doc);
                 for (int num = 1; num < pdf_xref_len(ctx, doc); ++num) {
                   pdf_obj* obj = pdf_load_object(ctx, doc, num);
                   if (pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Subtype)), PDF_NAME(Image)))
                     ++objects;
                   pdf_drop_obj(ctx, obj);
                 }
               }) == 0;
  out.imageObjects = objects;
  for (int i = 0; out.opened && i < count; ++i) {
    PageRead page;
    fz_buffer* content = nullptr;
    fz_buffer* raw = nullptr;
    const char* key = nullptr;
    const char* filter = nullptr;
    EXPECT_EQ(EngineTry(ctx, [&] {
                pdf_obj* obj = pdf_lookup_page_obj(ctx, doc, i);
                page.mediaBox = pdf_to_rect(ctx, pdf_dict_get(ctx, obj, PDF_NAME(MediaBox)));
                page.rotate = pdf_dict_get_int(ctx, obj, PDF_NAME(Rotate));
                content = pdf_load_stream(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Contents)));
                pdf_obj* xobjects = pdf_dict_getp(ctx, obj, "Resources/XObject");
                page.xobjectCount = pdf_dict_len(ctx, xobjects);
                if (page.xobjectCount > 0) {
                  key = pdf_to_name(ctx, pdf_dict_get_key(ctx, xobjects, 0));
                  pdf_obj* image = pdf_dict_get_val(ctx, xobjects, 0);
                  filter = pdf_to_name(ctx, pdf_dict_get(ctx, image, PDF_NAME(Filter)));
                  page.imageWidth = pdf_dict_get_int(ctx, image, PDF_NAME(Width));
                  page.imageHeight = pdf_dict_get_int(ctx, image, PDF_NAME(Height));
                  page.predictor = pdf_to_int(ctx, pdf_dict_getp(ctx, image, "DecodeParms/Predictor"));
                  page.softMask = pdf_dict_get(ctx, image, PDF_NAME(SMask)) != nullptr;
                  raw = pdf_load_raw_stream(ctx, image);
                }
              }),
              0);
    page.content = Take(ctx, content);
    page.imageRaw = Take(ctx, raw);
    page.xobjectName = key != nullptr ? key : "";
    page.imageFilter = filter != nullptr ? filter : "";
    out.pages.push_back(page);
  }
  EngineTry(ctx, [&] { pdf_drop_document(ctx, doc); });
  fz_drop_context(ctx);
  return out;
}

std::string DrawText(int w, int h, const std::string& token) {
  return "% Draw an image.\nq\n" + std::to_string(w) + ".000000 0 0 " + std::to_string(h) +
         ".000000 0 0 cm\n/" + token + " Do\nQ\n";
}

class ImageFolderPdf : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = dir_.File("pictures");
    fs::create_directory(folder_);
    out_ = dir_.File("out.pdf");
  }
  // Gives the file a last-write time seconds after a fixed start.
  void SetTime(const std::string& path, int seconds) {
    fs::last_write_time(path, start_ + std::chrono::seconds(seconds));
  }
  std::string Pic(const std::string& name) const { return folder_ + "/" + name; }
  tov::create::ImageFolderPdfResult Run() { return Run(folder_); }
  tov::create::ImageFolderPdfResult Run(const std::string& folder) {
    return CreatePdfFromImageFolder(U16(folder).c_str(), U16(out_).c_str());
  }
  std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
  }

  TempDir dir_;
  std::string folder_, out_;
  const fs::file_time_type start_ = fs::file_time_type::clock::now() - std::chrono::hours(48);
};

TEST_F(ImageFolderPdf, PagesFollowTheWriteTimesAndHaveThePicturesSizes) {
  tovtest::WritePng(Pic("1.png"), 64, 48, 0xFF0000);
  tovtest::WriteJpeg(Pic("2.jpg"), 30, 70, 0x00FF00);
  tovtest::WriteJpeg(Pic("3.jpeg"), 17, 9, 0x0000FF);
  // Written last to first by the clock, so the listing order and the names'
  // order are not the answer.
  SetTime(Pic("3.jpeg"), 300);
  SetTime(Pic("1.png"), 100);
  SetTime(Pic("2.jpg"), 200);

  const auto result = Run();
  EXPECT_EQ(result.candidates, 3u);
  EXPECT_EQ(result.pages, 3);
  EXPECT_TRUE(result.saved);
  const PdfRead pdf = ReadPdf(out_);
  ASSERT_TRUE(pdf.opened);
  ASSERT_EQ(pdf.pages.size(), 3u);
  struct Want {
    const char* name;
    int w, h;
    const char* filter;
  } want[] = {{"1.png", 64, 48, "FlateDecode"}, {"2.jpg", 30, 70, "DCTDecode"}, {"3.jpeg", 17, 9, "DCTDecode"}};
  for (int i = 0; i < 3; ++i) {
    const PageRead& page = pdf.pages[static_cast<size_t>(i)];
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(page.mediaBox.x0, 0);
    EXPECT_EQ(page.mediaBox.y0, 0);
    EXPECT_EQ(page.mediaBox.x1, want[i].w);
    EXPECT_EQ(page.mediaBox.y1, want[i].h);
    EXPECT_EQ(page.rotate, 0);
    EXPECT_EQ(page.content, DrawText(want[i].w, want[i].h, want[i].name));
    EXPECT_EQ(page.xobjectCount, 1);
    EXPECT_EQ(page.xobjectName, want[i].name);
    EXPECT_EQ(page.imageWidth, want[i].w);
    EXPECT_EQ(page.imageHeight, want[i].h);
    EXPECT_EQ(page.imageFilter, want[i].filter);
  }
  // The JPEGs are stored byte for byte, not decoded and encoded again.
  EXPECT_EQ(pdf.pages[1].imageRaw, tovtest::ReadFile(Pic("2.jpg")));
  EXPECT_EQ(pdf.pages[2].imageRaw, tovtest::ReadFile(Pic("3.jpeg")));
  // So is the PNG's compressed pixel data, rows with their PNG filter bytes.
  EXPECT_EQ(pdf.pages[0].predictor, 15);
  EXPECT_NE(tovtest::ReadFile(Pic("1.png")).find(pdf.pages[0].imageRaw), std::string::npos);
}

TEST_F(ImageFolderPdf, PngsThatCannotGoInAsTheyAreAreDecodedAndDeflated) {
  tovtest::PngSpec rgba;
  rgba.w = 64;
  rgba.h = 48;
  rgba.colorType = 6;
  tovtest::PngSpec deep = rgba;
  deep.colorType = 2;
  deep.bitDepth = 16;
  tovtest::WriteFile(Pic("a.png"), tovtest::PngBytes(rgba));
  tovtest::WriteFile(Pic("b.png"), tovtest::PngBytes(deep));
  SetTime(Pic("a.png"), 1);
  SetTime(Pic("b.png"), 2);
  ASSERT_EQ(Run().pages, 2);
  const PdfRead pdf = ReadPdf(out_);
  ASSERT_EQ(pdf.pages.size(), 2u);
  for (const PageRead& page : pdf.pages) {
    EXPECT_EQ(page.imageFilter, "FlateDecode");
    EXPECT_EQ(page.predictor, 0);
    EXPECT_LT(page.imageRaw.size(), 64u * 48u * 3u / 4u);  // deflated on saving
  }
  EXPECT_TRUE(pdf.pages[0].softMask);  // the alpha channel as a soft mask
  EXPECT_EQ(pdf.imageObjects, 3);
}

// The engine draws a PNG that went in as it is with the picture's pixels
// (Poppler's view of every kind is in the host tests).
TEST_F(ImageFolderPdf, TheEngineDrawsStoredPngsRight) {
  struct Kind {
    int colorType, bitDepth;
  } kinds[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {2, 8}, {3, 2}, {3, 8}};
  const uint32_t quadrants[4] = {0xFF2040, 0x10E070, 0x4020FF, 0x808080};
  for (const Kind& k : kinds) {
    SCOPED_TRACE("type " + std::to_string(k.colorType) + " depth " + std::to_string(k.bitDepth));
    tovtest::PngSpec spec;
    spec.w = 16;
    spec.h = 12;
    spec.colorType = k.colorType;
    spec.bitDepth = k.bitDepth;
    std::copy(std::begin(quadrants), std::end(quadrants), spec.quadrants);
    tovtest::WriteFile(Pic("k.png"), tovtest::PngBytes(spec));
    ASSERT_EQ(Run().pages, 1);
    ASSERT_EQ(ReadPdf(out_).pages.at(0).predictor, 15);

    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    fz_document* doc = nullptr;
    fz_pixmap* pix = nullptr;
    const std::string path = out_;
    const char* p = path.c_str();
    ASSERT_EQ(EngineTry(ctx, [&] {
                fz_register_document_handlers(ctx);
                doc = fz_open_document(ctx, p);
                pix = fz_new_pixmap_from_page_number(ctx, doc, 0, fz_identity, fz_device_rgb(ctx), 0);
              }),
              0);
    const unsigned maxValue = (1u << k.bitDepth) - 1;
    const int probes[4][2] = {{4, 3}, {12, 3}, {4, 9}, {12, 9}};
    for (int q = 0; q < 4; ++q) {
      uint32_t want = quadrants[q];
      if (k.colorType == 0) {
        const uint32_t grey = (quadrants[q] >> 16) * maxValue / 255 * 255 / maxValue;
        want = (grey << 16) | (grey << 8) | grey;
      }
      const unsigned char* px = fz_pixmap_samples(ctx, pix) + probes[q][1] * fz_pixmap_stride(ctx, pix) +
                                probes[q][0] * fz_pixmap_components(ctx, pix);
      const uint32_t got = (uint32_t{px[0]} << 16) | (uint32_t{px[1]} << 8) | px[2];
      EXPECT_EQ(got, want) << "quadrant " << q;
    }
    fz_drop_pixmap(ctx, pix);
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
  }
}

TEST_F(ImageFolderPdf, OnlyReadablePicturesBecomePages) {
  tovtest::WriteJpeg(Pic("photo.jpg"), 10, 11, 0x808080);
  tovtest::WriteJpeg(Pic("PHOTO.JPG"), 12, 13, 0x808080);   // not taken: upper case
  tovtest::WriteFile(Pic("notes.png.txt"), "just some notes\n");  // taken, no picture
  const std::string jpeg = tovtest::JpegBytes(14, 15, 0x101010);
  tovtest::WriteFile(Pic("damaged.jpg"), jpeg.substr(0, 20));     // cut before its size
  std::string png = tovtest::PngBytes(16, 17, 0x202020);
  const size_t idat = png.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  for (size_t i = idat + 4; i < idat + 14; ++i) png[i] = '\xAA';  // header fine, pixels not
  tovtest::WriteFile(Pic("damaged.png"), png);
  fs::create_directory(Pic("folder.png"));                        // no regular file: left out
  tovtest::WritePng(Pic("last.png"), 18, 19, 0x303030);
  int t = 0;
  for (const char* name : {"photo.jpg", "PHOTO.JPG", "notes.png.txt", "damaged.jpg", "damaged.png",
                           "folder.png", "last.png"})
    SetTime(Pic(name), ++t);

  const auto result = Run();
  EXPECT_EQ(result.candidates, 5u);
  EXPECT_EQ(result.pages, 2);
  const PdfRead pdf = ReadPdf(out_);
  ASSERT_TRUE(pdf.opened);
  ASSERT_EQ(pdf.pages.size(), 2u);
  EXPECT_EQ(pdf.pages[0].xobjectName, "photo.jpg");
  EXPECT_EQ(pdf.pages[0].mediaBox.x1, 10);
  EXPECT_EQ(pdf.pages[1].xobjectName, "last.png");
  EXPECT_EQ(pdf.pages[1].mediaBox.y1, 19);
  // The damaged PNG got as far as adding its image before its pixels failed:
  // that image is gone again, the file holds only the two pages' images.
  EXPECT_EQ(pdf.imageObjects, 2);
}

TEST_F(ImageFolderPdf, NamesAreWrittenAsNameTokens) {
  tovtest::WriteJpeg(Pic("my photo.jpg"), 8, 8, 0xFFFFFF);
  tovtest::WritePng(Pic("50% (#2).png"), 9, 9, 0);
  SetTime(Pic("my photo.jpg"), 1);
  SetTime(Pic("50% (#2).png"), 2);
  ASSERT_EQ(Run().pages, 2);
  const PdfRead pdf = ReadPdf(out_);
  ASSERT_EQ(pdf.pages.size(), 2u);
  EXPECT_EQ(pdf.pages[0].content, DrawText(8, 8, "my#20photo.jpg"));
  EXPECT_EQ(pdf.pages[0].xobjectName, "my photo.jpg");  // the key, as parsed back
  EXPECT_EQ(pdf.pages[1].content, DrawText(9, 9, "50#25#20#28#232#29.png"));
  EXPECT_EQ(pdf.pages[1].xobjectName, "50% (#2).png");
}

TEST_F(ImageFolderPdf, ALongNameIsWrittenWhole) {
  // 245 bytes; its token, 327 bytes, would not fit a drawing text of 256.
  const std::string name = std::string(200, 'n') + std::string(41, ' ') + ".png";
  std::string token = std::string(200, 'n');
  for (int i = 0; i < 41; ++i) token += "#20";
  token += ".png";
  tovtest::WritePng(Pic(name), 5, 6, 0x123456);
  ASSERT_EQ(Run().pages, 1);
  const PdfRead pdf = ReadPdf(out_);
  ASSERT_EQ(pdf.pages.size(), 1u);
  EXPECT_EQ(pdf.pages[0].content, DrawText(5, 6, token));
  // The resource key is written whole too (the engine writes it with the same
  // escapes). Reading it back, the engine keeps 127 bytes of a name, the
  // limit that PDF sets for names, and cuts the token in the content stream
  // the same way, so the two still meet.
  EXPECT_NE(tovtest::ReadFile(out_).find("/" + token), std::string::npos);
  EXPECT_EQ(pdf.pages[0].xobjectName, name.substr(0, 127));
}

TEST_F(ImageFolderPdf, AFolderThatGivesNoPageWritesNothing) {
  const auto result = Run();
  EXPECT_EQ(result.pages, 0);
  EXPECT_FALSE(result.saved);
  EXPECT_FALSE(fs::exists(out_));
  // An existing output stays as it was: for an empty folder, a folder that
  // does not exist and one whose only picture cannot be read.
  tovtest::WriteFile(out_, "the book that was here before");
  EXPECT_FALSE(Run().saved);
  EXPECT_FALSE(Run(dir_.File("missing")).saved);
  tovtest::WriteFile(Pic("notes.png.txt"), "not a picture");
  const auto unreadable = Run();
  EXPECT_EQ(unreadable.candidates, 1u);
  EXPECT_FALSE(unreadable.saved);
  EXPECT_EQ(tovtest::ReadFile(out_), "the book that was here before");
  EXPECT_EQ(FilesIn(dir_.path()).size(), 2u);  // pictures/ and out.pdf, no temporary file
}

TEST_F(ImageFolderPdf, AFolderWithATrailingSlashWorks) {
  tovtest::WritePng(Pic("a.png"), 3, 4, 0);
  ASSERT_EQ(Run(folder_ + "/").pages, 1);
  const PdfRead pdf = ReadPdf(out_);
  ASSERT_EQ(pdf.pages.size(), 1u);
  EXPECT_EQ(pdf.pages[0].xobjectName, "a.png");
}

TEST_F(ImageFolderPdf, AFailedSaveLeavesNoFileAndNoTemporaryFile) {
  tovtest::WritePng(Pic("a.png"), 3, 4, 0);
  // The output folder does not exist.
  out_ = dir_.File("no-such-folder/out.pdf");
  EXPECT_FALSE(Run().saved);
  EXPECT_FALSE(fs::exists(dir_.File("no-such-folder")));
  // The output path is a folder: the new file cannot take its name; the
  // folder stays and the temporary file beside it is gone.
  out_ = dir_.File("taken");
  fs::create_directory(out_);
  EXPECT_FALSE(Run().saved);
  EXPECT_TRUE(fs::is_directory(out_));
  std::vector<std::string> left = FilesIn(dir_.path());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"pictures", "taken"}));
}

TEST_F(ImageFolderPdf, AnExistingOutputIsReplacedWhole) {
  tovtest::WriteFile(out_, std::string(100000, 'z'));
  tovtest::WritePng(Pic("a.png"), 3, 4, 0);
  ASSERT_TRUE(Run().saved);
  const std::string bytes = tovtest::ReadFile(out_);
  EXPECT_EQ(bytes.compare(0, 5, "%PDF-"), 0);
  EXPECT_LT(bytes.size(), 100000u);
  EXPECT_EQ(ReadPdf(out_).pages.size(), 1u);
  EXPECT_EQ(FilesIn(dir_.path()).size(), 2u);  // pictures/ and out.pdf, no temporary file
}

TEST_F(ImageFolderPdf, ALinkThatPointsNowhereIsLeftOut) {
  tovtest::WritePng(Pic("a.png"), 3, 4, 0);
  fs::create_symlink(Pic("gone.png"), Pic("link.png"));
  const auto result = Run();
  EXPECT_EQ(result.candidates, 1u);
  EXPECT_EQ(result.pages, 1);
  EXPECT_TRUE(result.saved);
}

// The scan found one file; by its read another stands at the path, or the
// file has changed or gone: the entry adds no page.
TEST(ImagePdfBuilder, AnEntryThatChangedAfterTheScanAddsNoPage) {
  TempDir dir;
  const std::string path = dir.File("a.png");
  struct Change {
    const char* what;
    std::function<void()> make;
  } changes[] = {
      {"rewritten", [&] { tovtest::WritePng(path, 3, 3, 0x00FF00); }},
      {"replaced", [&] {
         tovtest::WritePng(dir.File("other.png"), 2, 2, 0);
         fs::rename(dir.File("other.png"), path);
       }},
      {"gone", [&] { fs::remove(path); }},
      {"a pipe now", [&] {
         fs::remove(path);
         ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    fs::remove(path);
    tovtest::WritePng(path, 2, 2, 0xFF0000);
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
    ImagePdfBuilder builder;
    ASSERT_TRUE(builder.Start());
    builder.ScanFolder(dir.path());
    ASSERT_EQ(builder.entries().size(), 1u);
    change.make();
    EXPECT_FALSE(builder.AddImagePage(*builder.entries()[0]));
  }
  // Unchanged, it is read.
  fs::remove(path);
  tovtest::WritePng(path, 2, 2, 0xFF0000);
  ImagePdfBuilder builder;
  ASSERT_TRUE(builder.Start());
  builder.ScanFolder(dir.path());
  ASSERT_EQ(builder.entries().size(), 1u);
  EXPECT_TRUE(builder.AddImagePage(*builder.entries()[0]));
}

// A JPEG's bytes stay in its file until the save copies them: a file that
// is no longer the one whose structure was checked fails the save, which
// then leaves neither the output nor a temporary file.
TEST(ImagePdfBuilder, AJpegThatChangesBeforeTheSaveFailsTheSave) {
  TempDir dir;
  const std::string path = dir.File("a.jpg");
  const std::string out = dir.File("out.pdf");
  struct Change {
    const char* what;
    std::function<void()> make;
  } changes[] = {
      {"unchanged", [] {}},
      {"rewritten", [&] { tovtest::WriteJpeg(path, 9, 9, 0x00FF00); }},
      {"written again, the same bytes", [&] {
         fs::last_write_time(path, fs::last_write_time(path) + std::chrono::hours(1));
       }},
      {"replaced", [&] {
         tovtest::WriteJpeg(dir.File("other.jpg"), 8, 6, 0xFF0000);
         fs::rename(dir.File("other.jpg"), path);
       }},
      {"gone", [&] { fs::remove(path); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    fs::remove(path);
    tovtest::WriteJpeg(path, 8, 6, 0xFF0000);
    const std::string bytes = tovtest::ReadFile(path);
    ImagePdfBuilder builder;
    ASSERT_TRUE(builder.Start());
    ASSERT_TRUE(builder.AddImagePage(ImageEntry{"a.jpg", path, 0, false, {}}));
    change.make();
    const bool unchanged = std::string(change.what) == "unchanged";
    EXPECT_EQ(builder.Save(out), unchanged);
    size_t entries = 0;
    for (auto it = fs::directory_iterator(dir.path()); it != fs::directory_iterator(); ++it) ++entries;
    EXPECT_EQ(entries, (fs::exists(path) ? 1u : 0u) + (unchanged ? 1u : 0u)) << "a temporary file stayed";
    if (unchanged) {
      const PdfRead read = ReadPdf(out);
      ASSERT_EQ(read.pages.size(), 1u);
      EXPECT_EQ(read.pages[0].imageFilter, "DCTDecode");
      EXPECT_EQ(read.pages[0].imageRaw, bytes);
    }
    fs::remove(out);
  }
}

// Written as it goes, a JPEG's object reaches the temporary file beside the
// target as soon as its page is added: the PDF holds the bytes that were
// checked, whatever becomes of the file after; a builder that goes without
// saving leaves nothing; a save to another path writes the whole PDF there
// (reading the file again, so it must not change there).
TEST(ImagePdfBuilder, WrittenAsItGoes) {
  TempDir dir;
  const std::string path = dir.File("a.jpg");
  const std::string target = dir.File("out.pdf");
  const std::string other = dir.File("other.pdf");
  const auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  struct Case {
    const char* what;
    const std::string* saveTo;  // null: no save
    bool changeFile;            // after its pages were added
    std::vector<std::string> left;
  } cases[] = {
      {"saved to the target", &target, true, {"a.jpg", "out.pdf"}},
      {"not saved", nullptr, true, {"a.jpg"}},
      {"saved elsewhere", &other, false, {"a.jpg", "other.pdf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(target);
    fs::remove(other);
    tovtest::WriteJpeg(path, 8, 6, 0xFF0000);
    const std::string bytes = tovtest::ReadFile(path);
    {
      ImagePdfBuilder builder;
      ASSERT_TRUE(builder.Start());
      builder.WriteAsItGoes(target);
      ASSERT_TRUE(builder.AddImagePage(ImageEntry{"a.jpg", path, 0, false, {}}));
      ASSERT_TRUE(builder.AddImagePage(ImageEntry{"a.jpg", path, 0, false, {}}));
      if (c.changeFile) tovtest::WriteJpeg(path, 9, 9, 0x00FF00);
      if (c.saveTo != nullptr) {
        ASSERT_TRUE(builder.Save(*c.saveTo));
      }
    }
    EXPECT_EQ(entries(), c.left) << "a temporary file stayed, or the PDF is missing";
    if (c.saveTo != nullptr) {
      const PdfRead read = ReadPdf(*c.saveTo);
      ASSERT_EQ(read.pages.size(), 2u);
      for (const PageRead& page : read.pages) EXPECT_EQ(page.imageRaw, bytes);
    }
  }
}

TEST_F(ImageFolderPdf, NullArgumentsDoNothing) {
  tovtest::WritePng(Pic("a.png"), 3, 4, 0);
  const auto a = CreatePdfFromImageFolder(nullptr, U16(out_).c_str());
  const auto b = CreatePdfFromImageFolder(U16(folder_).c_str(), nullptr);
  EXPECT_FALSE(a.saved);
  EXPECT_FALSE(b.saved);
  EXPECT_EQ(b.candidates, 0u);
  EXPECT_FALSE(fs::exists(out_));
  // An empty output path has nowhere to go.
  EXPECT_FALSE(CreatePdfFromImageFolder(U16(folder_).c_str(), u"").saved);
}

TEST(ImagePdfBuilder, AFailedPageLeavesTheDocumentAsItWas) {
  TempDir dir;
  tovtest::WriteFile(dir.File("bad.png"), "\x89PNG\r\n\x1a\n not really");
  tovtest::WritePng(dir.File("good.png"), 2, 2, 0);
  ImagePdfBuilder builder;
  ASSERT_TRUE(builder.Start());
  ImageEntry bad{"bad.png", dir.File("bad.png"), 0, false, {}};
  ImageEntry good{"good.png", dir.File("good.png"), 0, false, {}};
  ImageEntry missing{"missing.png", dir.File("missing.png"), 0, false, {}};
  EXPECT_FALSE(builder.AddImagePage(bad));
  EXPECT_FALSE(builder.AddImagePage(missing));
  EXPECT_TRUE(builder.AddImagePage(good));
  EXPECT_TRUE(builder.AddImagePage(good));  // the same picture twice: two pages
  fz_context* ctx = builder.context();
  int pages = -1;
  EXPECT_EQ(EngineTry(ctx, [&] { pages = pdf_count_pages(ctx, builder.document()); }), 0);
  EXPECT_EQ(pages, 2);
}

}  // namespace
