// SPDX-License-Identifier: AGPL-3.0-or-later
#include "create/picture_pdf_writer.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "create/deflated_buffer.h"
#include "create/picture_file.h"

namespace tov::create {

namespace {

// The output's own buffer: small pieces (dictionaries, keywords) gather in
// it; a stream larger than it goes to the file straight from its buffer.
constexpr int kOutputBufferSize = 64 * 1024;
// For one image object written on its own: its dictionary and keywords.
constexpr int kSmallOutputBufferSize = 4 * 1024;

// The generation number of object 0, the head of the list of free objects.
constexpr int kFreeListHeadGeneration = 65535;

// The state behind an fz_output. WriteToFile writes at position and moves it on, so position
// counts the bytes already handed to the file, not those still waiting in the output's buffer. It
// lives on the stack of the function that makes the output, so the output must be dropped before
// that function returns.
struct FileOutput {
  tov::platform::FileHandle file;
  int64_t position = 0;
  int* writeError = nullptr;
};

void WriteToFile(fz_context* ctx, void* state, const void* data, size_t n) {
  auto* out = static_cast<FileOutput*>(state);
  if (n == 0) return;
  const char* message = "write failed";
  // Cleared first, so that a failure that sets no errno is reported as 0 and not as the leftover
  // of an earlier call.
  errno = 0;
  if (!tov::platform::WriteAt(out->file, out->position, data, n, &message)) {
    if (out->writeError != nullptr) *out->writeError = errno;
    fz_throw(ctx, FZ_ERROR_GENERIC, "cannot write the PDF: %s", message);
  }
  // A failed write has thrown by now, so position moves past written bytes only.
  out->position += static_cast<int64_t>(n);
}

// fz_tell_output adds the bytes still in the output's buffer to this value, so object offsets are
// right without a flush.
int64_t TellFile(fz_context* /*ctx*/, void* state) { return static_cast<FileOutput*>(state)->position; }

// The stream data of object num, as it goes into the file, with the
// dictionary's /Length (and /Filter, for data the writer deflates) set to
// match. Returns a new reference.
fz_buffer* StoredStreamData(fz_context* ctx, pdf_document* doc, int num, pdf_obj* dict) {
  fz_buffer* data = pdf_load_raw_stream_number(ctx, doc, num);
  // Changed inside fz_try and read in fz_catch: without fz_var the longjmp could leave an old
  // pointer here.
  fz_var(data);
  fz_try(ctx) {
    // Data that already has a /Filter goes out as it is. An empty stream gets no filter, just
    // /Length 0.
    if (pdf_dict_get(ctx, dict, PDF_NAME(Filter)) == nullptr && data->len > 0) {
      fz_buffer* raw = data;
      // The inner fz_always drops raw. If deflating throws, the outer fz_catch must find null
      // here, or it would drop the same buffer twice.
      data = nullptr;
      fz_try(ctx) data = DeflatedBuffer(ctx, raw->data, raw->len);
      fz_always(ctx) fz_drop_buffer(ctx, raw);
      fz_catch(ctx) fz_rethrow(ctx);
      pdf_dict_put(ctx, dict, PDF_NAME(Filter), PDF_NAME(FlateDecode));
    }
    pdf_dict_put_int(ctx, dict, PDF_NAME(Length), static_cast<int64_t>(data->len));
  }
  fz_catch(ctx) {
    fz_drop_buffer(ctx, data);
    fz_rethrow(ctx);
  }
  return data;
}

// The file's bytes at the output's position, read into the reused buffer
// and written; the file must be unchanged when it is opened. The disk can
// take them while the rest is being written, so that a caller who then
// syncs the file waits less.
void WriteFileBytes(fz_context* ctx, fz_output* out, FileOutput* state, const StreamFromFile& fromFile,
                    fz_buffer** reuse) {
  tov::platform::FileFacts facts;
  fz_buffer* data = ReadPictureFileInto(ctx, fromFile.path.c_str(), &fromFile.facts, reuse, &facts,
                                        "cannot write the PDF:", "added");
  fz_try(ctx) {
    // Both flushes are needed to make state->position exact. With 50 bytes buffered at position
    // 1000, this one moves it to 1050, the start of the data; after 200000 bytes and the second
    // flush it is 201050, so the writeback covers just those 200000 bytes.
    fz_flush_output(ctx, out);
    const int64_t start = state->position;
    fz_write_data(ctx, out, data->data, data->len);
    fz_flush_output(ctx, out);
    tov::platform::StartWriteback(state->file, start, state->position - start);
  }
  // Gives back the reference that ReadPictureFileInto added. While it was held, the count would
  // not be 1 and the next file could not go into the same buffer.
  fz_always(ctx) fz_drop_buffer(ctx, data);
  fz_catch(ctx) fz_rethrow(ctx);
}

void WriteObject(fz_context* ctx, fz_output* out, FileOutput* state, pdf_document* doc, int num, int gen,
                 const StreamFromFile* fromFile, fz_buffer** reuse) {
  pdf_obj* obj = pdf_load_object(ctx, doc, num);
  fz_buffer* data = nullptr;
  fz_var(data);
  fz_try(ctx) {
    const bool stream = fromFile != nullptr || pdf_obj_num_is_stream(ctx, doc, num);
    // The size recorded earlier can be promised before the file is opened: WriteFileBytes raises
    // an error if the file's facts no longer match, so /Length and the data agree.
    if (fromFile != nullptr)
      pdf_dict_put_int(ctx, obj, PDF_NAME(Length), fromFile->facts.size);
    else if (stream)
      data = StoredStreamData(ctx, doc, num, obj);
    fz_write_printf(ctx, out, "%d %d obj\n", num, gen);
    pdf_print_obj(ctx, out, obj, 1, 0);
    if (stream) {
      fz_write_string(ctx, out, "\nstream\n");
      if (fromFile != nullptr)
        WriteFileBytes(ctx, out, state, *fromFile, reuse);
      else
        fz_write_data(ctx, out, data->data, data->len);
      // The line break before endstream is not part of the data and is not counted in /Length.
      fz_write_string(ctx, out, "\nendstream");
    }
    fz_write_string(ctx, out, "\nendobj\n\n");
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, data);
    pdf_drop_obj(ctx, obj);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// Type 'n' is an ordinary object and 'o' one from an object stream. An entry with no object in
// memory counts as unused and ends up in the free list.
bool IsInUse(fz_context* ctx, pdf_document* doc, int num) {
  pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, num);
  return entry != nullptr && (entry->type == 'n' || entry->type == 'o') && entry->obj != nullptr;
}

// Fills offsets[1] to offsets[count - 1] with each object's place in the file, or -1 for an unused
// number. fromFiles must be sorted by object number, since it is walked once alongside num: with 7
// listed before 5, object 5 would not be matched and would be written from the document instead.
void WriteBody(fz_context* ctx, fz_output* out, FileOutput* state, pdf_document* doc,
               const std::vector<StreamFromFile>& fromFiles, bool continuing, fz_buffer** reuse, int64_t* offsets,
               int count) {
  size_t next = 0;  // the next of fromFiles
  for (int num = 1; num < count; ++num) {
    const StreamFromFile* fromFile = nullptr;
    while (next < fromFiles.size() && fromFiles[next].object < num) ++next;
    if (next < fromFiles.size() && fromFiles[next].object == num) fromFile = &fromFiles[next];
    if (!IsInUse(ctx, doc, num)) {
      offsets[num] = -1;
      continue;
    }
    // An image already in the file keeps its offset and is not written again. When the file is
    // started afresh, writtenAt is ignored.
    if (continuing && fromFile != nullptr && fromFile->writtenAt >= 0) {
      offsets[num] = fromFile->writtenAt;
      continue;
    }
    offsets[num] = fz_tell_output(ctx, out);
    WriteObject(ctx, out, state, doc, num, pdf_get_xref_entry(ctx, doc, num)->gen, fromFile, reuse);
  }
}

// The cross-reference table, with the free objects linked in a list from
// object 0 (each names the next free one), and the trailer.
void WriteXrefAndTrailer(fz_context* ctx, fz_output* out, pdf_document* doc, const int64_t* offsets, int count) {
  const int64_t start = fz_tell_output(ctx, out);
  char line[64];
  std::snprintf(line, sizeof line, "xref\n0 %d\n", count);
  fz_write_string(ctx, out, line);
  // With objects 2 and 4 free out of 0 to 5, object 0 names 2, 2 names 4, and 4 names 0, which
  // closes the list.
  int nextFree = 0;  // the first free object after the one being written
  for (int num = 1; num < count; ++num) {
    if (offsets[num] < 0) {
      nextFree = num;
      break;
    }
  }
  // Table entries must be exactly 20 bytes long, as readers find them by multiplying; hence the
  // padded numbers and the space before the line break.
  std::snprintf(line, sizeof line, "%010d %05d f \n", nextFree, kFreeListHeadGeneration);
  fz_write_string(ctx, out, line);
  for (int num = 1; num < count; ++num) {
    const pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, num);
    const int gen = entry != nullptr ? entry->gen : 0;
    if (offsets[num] >= 0) {
      std::snprintf(line, sizeof line, "%010" PRId64 " %05d n \n", offsets[num], gen);
    } else {
      nextFree = 0;
      for (int later = num + 1; later < count; ++later) {
        if (offsets[later] < 0) {
          nextFree = later;
          break;
        }
      }
      // A free entry carries the generation its number would have when used again: 0 becomes 1,
      // while 65535 stays.
      std::snprintf(line, sizeof line, "%010d %05d f \n", nextFree, gen < kFreeListHeadGeneration ? gen + 1 : gen);
    }
    fz_write_string(ctx, out, line);
  }
  // A new dictionary, so that other keys of the document's own trailer, such as /Prev, do not get
  // into this file.
  pdf_obj* trailer = pdf_new_dict(ctx, doc, 2);
  fz_try(ctx) {
    pdf_dict_put_int(ctx, trailer, PDF_NAME(Size), count);
    pdf_dict_put(ctx, trailer, PDF_NAME(Root), pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)));
    pdf_obj* info = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info));
    if (info != nullptr) pdf_dict_put(ctx, trailer, PDF_NAME(Info), info);
    fz_write_string(ctx, out, "trailer\n");
    pdf_print_obj(ctx, out, trailer, 1, 0);
    std::snprintf(line, sizeof line, "\nstartxref\n%" PRId64 "\n%%%%EOF\n", start);
    fz_write_string(ctx, out, line);
  }
  fz_always(ctx) pdf_drop_obj(ctx, trailer);
  fz_catch(ctx) fz_rethrow(ctx);
}

void WritePdfHeaderTo(fz_context* ctx, fz_output* out, pdf_document* doc) {
  const int version = pdf_version(ctx, doc);
  // A version of 17 gives "%PDF-1.7". The four bytes above 127 in the comment line mark the file
  // as binary for tools that would otherwise treat it as text.
  fz_write_printf(ctx, out, "%%PDF-%d.%d\n%%\xC2\xB5\xC2\xB6\n\n", version / 10, version % 10);
}

}  // namespace

// Writes from offset 0 and returns the header's length, the first free offset after it. The
// position is complete only after fz_close_output, which flushes the buffer.
int64_t WritePdfHeader(fz_context* ctx, pdf_document* doc, tov::platform::FileHandle file, int* writeError) {
  FileOutput state;
  state.file = file;
  state.writeError = writeError;
  fz_output* out = fz_new_output(ctx, kSmallOutputBufferSize, &state, WriteToFile, nullptr, nullptr);
  fz_try(ctx) {
    WritePdfHeaderTo(ctx, out, doc);
    fz_close_output(ctx, out);
  }
  fz_always(ctx) fz_drop_output(ctx, out);
  fz_catch(ctx) fz_rethrow(ctx);
  return state.position;
}

// Writes one whole object at offset, with bytes taken as already encoded to suit the dictionary's
// /Filter, and returns the offset just after it. For WritePicturePdf to skip the object later, its
// StreamFromFile needs this same offset as writtenAt.
int64_t WriteImageObject(fz_context* ctx, pdf_document* doc, int num, const unsigned char* bytes, size_t size,
                         tov::platform::FileHandle file, int64_t offset, int* writeError) {
  FileOutput state;
  state.file = file;
  state.position = offset;
  state.writeError = writeError;
  pdf_obj* obj = pdf_load_object(ctx, doc, num);
  fz_output* out = nullptr;
  fz_var(out);
  fz_try(ctx) {
    out = fz_new_output(ctx, kSmallOutputBufferSize, &state, WriteToFile, nullptr, nullptr);
    pdf_dict_put_int(ctx, obj, PDF_NAME(Length), static_cast<int64_t>(size));
    fz_write_printf(ctx, out, "%d %d obj\n", num, pdf_get_xref_entry(ctx, doc, num)->gen);
    pdf_print_obj(ctx, out, obj, 1, 0);
    fz_write_string(ctx, out, "\nstream\n");
    fz_write_data(ctx, out, bytes, size);
    fz_write_string(ctx, out, "\nendstream\nendobj\n\n");
    fz_close_output(ctx, out);
    // The disk can take the bytes while the next pictures are read.
    tov::platform::StartWriteback(file, offset, state.position - offset);
  }
  fz_always(ctx) {
    fz_drop_output(ctx, out);
    pdf_drop_obj(ctx, obj);
  }
  fz_catch(ctx) fz_rethrow(ctx);
  return state.position;
}

// A start of 0 writes a complete file, header included. A larger start continues a file that
// already holds its header and perhaps some images, and must lie after them. *end is set only on
// success.
void WritePicturePdf(fz_context* ctx, pdf_document* doc, const std::vector<StreamFromFile>& fromFiles,
                     tov::platform::FileHandle file, int64_t start, fz_buffer** reuse, int* writeError,
                     int64_t* end) {
  FileOutput state;
  state.file = file;
  state.position = start;
  state.writeError = writeError;
  const int count = pdf_xref_len(ctx, doc);
  int64_t* offsets = nullptr;
  fz_output* out = nullptr;
  fz_var(offsets);
  fz_var(out);
  fz_try(ctx) {
    // Not cleared: WriteBody fills all entries but the first, which nothing reads.
    offsets = static_cast<int64_t*>(fz_malloc(ctx, sizeof(int64_t) * static_cast<size_t>(count)));
    out = fz_new_output(ctx, kOutputBufferSize, &state, WriteToFile, nullptr, nullptr);
    // Must be set before WriteBody, as fz_tell_output raises an error on an output without it.
    out->tell = TellFile;
    if (start == 0) WritePdfHeaderTo(ctx, out, doc);
    WriteBody(ctx, out, &state, doc, fromFiles, start > 0, reuse, offsets, count);
    WriteXrefAndTrailer(ctx, out, doc, offsets, count);
    fz_close_output(ctx, out);
  }
  fz_always(ctx) {
    fz_drop_output(ctx, out);
    fz_free(ctx, offsets);
  }
  fz_catch(ctx) fz_rethrow(ctx);
  *end = state.position;
}

}  // namespace tov::create
