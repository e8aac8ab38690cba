// SPDX-License-Identifier: AGPL-3.0-or-later
// The module's incremental update (WriteUpdate) is the engine writer's, byte
// for byte but for the second half of /ID that each draws at random: two
// copies of a file get the same changes, one saved by the engine's
// incremental writer and one by the module's, over two saves (the second
// after the first section is retired, as Save does), on a file with a
// cross-reference table and on one whose objects sit in object streams
// behind a cross-reference stream. The changes cover what the writer treats
// apart: new objects, an old object changed (one from an object stream
// too), streams without a filter (deflated: content, picture, font
// program), XML metadata (not deflated), hex data (decoded first), an
// object changed again, and a removed object (a free entry).
#include "engine/update_writer.h"

#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/append_only_output.h"
#include "engine/engine_call.h"
#include "engine/incremental_save.h"
#include "tests/support/files.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"

namespace {

using tovtest::ReadFile;
using tovtest::TempDir;
using tovtest::WriteFile;

// Where the PDF string that starts at `at` ends (one past its last byte): a
// literal string, with its escapes and balanced parentheses, or a hex one.
// npos when it runs off the end.
size_t EndOfString(const std::string& bytes, size_t at) {
  if (at >= bytes.size()) return std::string::npos;
  if (bytes[at] == '<') {
    const size_t end = bytes.find('>', at);
    return end == std::string::npos ? end : end + 1;
  }
  int depth = 0;
  for (size_t i = at; i < bytes.size(); ++i) {
    if (bytes[i] == '\\') {
      ++i;
    } else if (bytes[i] == '(') {
      ++depth;
    } else if (bytes[i] == ')' && --depth == 0) {
      return i + 1;
    }
  }
  return std::string::npos;
}

// The bytes with the second string of every /ID array blanked. The first
// one is the file's own, written either way (a literal string holds any
// byte, '<' and '>' too).
std::string WithoutNewIdentity(std::string bytes) {
  for (size_t at = bytes.find("/ID["); at != std::string::npos; at = bytes.find("/ID[", at + 1)) {
    const size_t first = bytes.find_first_of("(<", at + 4);
    const size_t second = bytes.find_first_of("(<", EndOfString(bytes, first));
    const size_t end = EndOfString(bytes, second);
    if (second == std::string::npos || end == std::string::npos) break;
    for (size_t i = second + 1; i + 1 < end; ++i) bytes[i] = '0';
  }
  return bytes;
}

// Round 0: an annotation-like dictionary listed by page 1 (an old object,
// changed), a content stream without a filter, XML metadata named by the
// catalogue. Round 1: the dictionary changed again, the metadata removed.
void Change(fz_context* ctx, pdf_document* doc, int round) {
  pdf_obj* page = pdf_lookup_page_obj(ctx, doc, 0);
  if (round == 0) {
    pdf_obj* note = pdf_add_new_dict(ctx, doc, 4);
    pdf_dict_put(ctx, note, PDF_NAME(Type), PDF_NAME(Annot));
    pdf_dict_put(ctx, note, PDF_NAME(Subtype), PDF_NAME(Ink));
    pdf_dict_put_rect(ctx, note, PDF_NAME(Rect), fz_make_rect(10, 10, 100, 100));
    pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    if (annots == nullptr) annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 1);
    pdf_array_push(ctx, annots, note);

    fz_buffer* drawing = fz_new_buffer_from_copied_data(
        ctx, reinterpret_cast<const unsigned char*>("0 0 1 RG 2 w 10 10 m 100 100 l S\n"), 33);
    pdf_obj* form = pdf_new_dict(ctx, doc, 4);
    pdf_dict_put(ctx, form, PDF_NAME(Type), PDF_NAME(XObject));
    pdf_dict_put(ctx, form, PDF_NAME(Subtype), PDF_NAME(Form));
    pdf_dict_put_rect(ctx, form, PDF_NAME(BBox), fz_make_rect(0, 0, 100, 100));
    pdf_obj* stream = pdf_add_stream(ctx, doc, drawing, form, 0);
    pdf_dict_put_dict(ctx, note, PDF_NAME(AP), 1);
    pdf_dict_put(ctx, pdf_dict_get(ctx, note, PDF_NAME(AP)), PDF_NAME(N), stream);

    fz_buffer* xml = fz_new_buffer_from_copied_data(
        ctx, reinterpret_cast<const unsigned char*>("<?xpacket begin=''?><x:xmpmeta xmlns:x='adobe:ns:meta/'/>"), 56);
    pdf_obj* meta = pdf_new_dict(ctx, doc, 2);
    pdf_dict_put(ctx, meta, PDF_NAME(Type), PDF_NAME(Metadata));
    pdf_dict_put(ctx, meta, PDF_NAME(Subtype), PDF_NAME(XML));
    pdf_obj* metadata = pdf_add_stream(ctx, doc, xml, meta, 0);
    pdf_dict_put(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)), PDF_NAME(Metadata), metadata);

    // A picture and a font program without filters, and data whose first
    // filter is hex (alone, and before another): each as the engine's
    // writer takes it.
    struct Raw {
      const char* data;
      const char* kind;
    };
    const Raw raws[] = {{"\x10\x80\xff\x00", "image"}, {"%!PS-AdobeFont-1.0 fake", "font"}, {"48656c6c6f>", "hex"}, {"027f41>", "hexfilters"}};
    for (const Raw& raw : raws) {
      fz_buffer* bytes = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(raw.data),
                                                        std::strlen(raw.data) + (raw.data[0] == '\x10' ? 1 : 0));
      pdf_obj* d = pdf_new_dict(ctx, doc, 4);
      if (std::strcmp(raw.kind, "image") == 0) {
        pdf_dict_put(ctx, d, PDF_NAME(Type), PDF_NAME(XObject));
        pdf_dict_put(ctx, d, PDF_NAME(Subtype), PDF_NAME(Image));
        pdf_dict_put_int(ctx, d, PDF_NAME(Width), 2);
        pdf_dict_put_int(ctx, d, PDF_NAME(Height), 2);
        pdf_dict_put_int(ctx, d, PDF_NAME(BitsPerComponent), 8);
        pdf_dict_put(ctx, d, PDF_NAME(ColorSpace), PDF_NAME(DeviceGray));
      } else if (std::strcmp(raw.kind, "font") == 0) {
        pdf_dict_put_int(ctx, d, PDF_NAME(Length1), 23);
      }
      pdf_obj* added = pdf_add_stream(ctx, doc, bytes, d, 1);
      if (std::strcmp(raw.kind, "hex") == 0) pdf_dict_put(ctx, added, PDF_NAME(Filter), PDF_NAME(ASCIIHexDecode));
      if (std::strcmp(raw.kind, "hexfilters") == 0) {
        pdf_obj* filters = pdf_dict_put_array(ctx, added, PDF_NAME(Filter), 2);
        pdf_array_push(ctx, filters, PDF_NAME(ASCIIHexDecode));
        pdf_array_push(ctx, filters, PDF_NAME(RunLengthDecode));
      }
      pdf_dict_puts(ctx, note, raw.kind, added);
      pdf_drop_obj(ctx, added);
      pdf_drop_obj(ctx, d);
      fz_drop_buffer(ctx, bytes);
    }

    pdf_drop_obj(ctx, metadata);
    pdf_drop_obj(ctx, meta);
    fz_drop_buffer(ctx, xml);
    pdf_drop_obj(ctx, stream);
    pdf_drop_obj(ctx, form);
    fz_drop_buffer(ctx, drawing);
    pdf_drop_obj(ctx, note);
  } else {
    pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    pdf_obj* note = pdf_array_get(ctx, annots, pdf_array_len(ctx, annots) - 1);
    pdf_dict_put_text_string(ctx, note, PDF_NAME(Contents), "changed again");
    pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
    const int metadata = pdf_to_num(ctx, pdf_dict_get(ctx, root, PDF_NAME(Metadata)));
    pdf_dict_del(ctx, root, PDF_NAME(Metadata));
    pdf_delete_object(ctx, doc, metadata);
  }
}

// One save of doc to its own file at path through the module's append-only
// output: by the engine's writer, or by the module's; then the section is
// retired, as Save does.
void SaveOnce(fz_context* ctx, pdf_document* doc, const std::string& path, bool engines) {
  tov::engine::AppendOnlyFile file;
  ASSERT_TRUE(tov::engine::OpenAppendOnlyFile(&file, path.c_str()));
  fz_output* out = nullptr;
  const int code = EngineTry(ctx, [&] {
    out = tov::engine::NewAppendOnlyOutput(ctx, &file);
    if (engines) {
      pdf_write_options options;
      std::memset(&options, 0, sizeof options);
      options.do_incremental = 1;
      options.do_compress = 1;
      const int64_t size = tov::engine::HideFileFromComparison(doc);
      pdf_write_document(ctx, doc, out, &options);
      tov::engine::RestoreFileSize(doc, size);
    } else {
      ASSERT_TRUE(tov::engine::CanWriteUpdate(ctx, doc));
      tov::engine::WriteUpdate(ctx, doc, out);
    }
    fz_close_output(ctx, out);
  });
  EXPECT_EQ(EngineTry(ctx, [&] { fz_drop_output(ctx, out); }), 0);
  ASSERT_EQ(code, 0);
  tov::engine::RetireWrittenSection(doc);
}

std::string TextPdf() {
  tovtest::DocSpec spec;
  spec.pages.resize(2);
  spec.pages[0].content = tovtest::TextLine(72, 100, 792, 14, "Every change of this page is saved.");
  spec.pages[1].content = tovtest::TextLine(72, 100, 792, 14, "The second page.");
  return tovtest::MakePdf(spec);
}

TEST(UpdateWriter, WritesTheEnginesIncrementalUpdate) {
  TempDir dir;
  const std::string table = dir.File("table.pdf");
  WriteFile(table, TextPdf());
  const std::string packed = dir.File("packed.pdf");
  ASSERT_EQ(tovtest::RunQuiet("qpdf --object-streams=generate " + table + " " + packed), 0);

  for (const std::string& original : {table, packed}) {
    SCOPED_TRACE(original);
    const std::string theirs = dir.File("theirs.pdf");
    const std::string ours = dir.File("ours.pdf");
    WriteFile(theirs, ReadFile(original));
    WriteFile(ours, ReadFile(original));
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    ASSERT_NE(ctx, nullptr);
    pdf_document* engineDoc = nullptr;
    pdf_document* moduleDoc = nullptr;
    ASSERT_EQ(EngineTry(ctx, [&] {
                engineDoc = pdf_open_document(ctx, theirs.c_str());
                moduleDoc = pdf_open_document(ctx, ours.c_str());
              }),
              0);
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      ASSERT_EQ(EngineTry(ctx, [&] {
                  Change(ctx, engineDoc, round);
                  Change(ctx, moduleDoc, round);
                }),
                0);
      // Both writers draw the new half of /ID from the context's random
      // numbers: the same ones for both, so that each prints the same string
      // (a literal or a hex one, by its bytes) and later offsets agree.
      uint16_t seed[sizeof ctx->seed48 / sizeof ctx->seed48[0]];
      std::memcpy(seed, ctx->seed48, sizeof seed);
      SaveOnce(ctx, engineDoc, theirs, true);
      std::memcpy(ctx->seed48, seed, sizeof seed);
      SaveOnce(ctx, moduleDoc, ours, false);
      EXPECT_EQ(moduleDoc->startxref, engineDoc->startxref);
      const std::string expected = WithoutNewIdentity(ReadFile(theirs));
      const std::string written = WithoutNewIdentity(ReadFile(ours));
      ASSERT_EQ(written.size(), expected.size());
      const size_t differs = static_cast<size_t>(
          std::mismatch(written.begin(), written.end(), expected.begin()).first - written.begin());
      EXPECT_TRUE(written == expected) << "first difference at byte " << differs << ":\n"
                                       << written.substr(differs < 60 ? 0 : differs - 60, 120) << "\nagainst\n"
                                       << expected.substr(differs < 60 ? 0 : differs - 60, 120);
    }
    EXPECT_EQ(EngineTry(ctx, [&] {
                pdf_drop_document(ctx, engineDoc);
                pdf_drop_document(ctx, moduleDoc);
              }),
              0);
    fz_drop_context(ctx);
    EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + ours), 0);
    EXPECT_EQ(tovtest::RunQuiet("mutool info " + ours), 0);
  }
}

TEST(UpdateWriter, LeavesEncryptedDocumentsToTheEngine) {
  TempDir dir;
  const std::string path = dir.File("locked.pdf");
  WriteFile(path, tovtest::EncryptPdf(TextPdf(), "secret"));
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  ASSERT_NE(ctx, nullptr);
  pdf_document* doc = nullptr;
  ASSERT_EQ(EngineTry(ctx, [&] {
              doc = pdf_open_document(ctx, path.c_str());
              pdf_authenticate_password(ctx, doc, "secret");
            }),
            0);
  EXPECT_FALSE(tov::engine::CanWriteUpdate(ctx, doc));
  EXPECT_EQ(EngineTry(ctx, [&] { pdf_drop_document(ctx, doc); }), 0);
  fz_drop_context(ctx);
}

}  // namespace
