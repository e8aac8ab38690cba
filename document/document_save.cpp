// CpdfDocument::Save: appending the document's changes to its file as one
// incremental update.
//
// How this works with MuPDF 1.21 (its pdf_save_document/pdf_write_document in
// source/pdf/pdf-write.c and the section bookkeeping in pdf-xref.c):
//
// 1. Changes live in one "incremental" cross-reference section, the newest
//    (xref_sections[0], num_incremental_sections == 1); the engine makes it
//    on the first change. Its incremental writer first checks that the output
//    starts with the document's original bytes and then truncates the output
//    to the original size, and writes every incremental section again. Left
//    alone, a second save would cut the file back to its size at opening and
//    rewrite the first update. Two measures give one plain append of what
//    changed since the last save instead:
//    * the writer gets an append-only output (append_only_output.h) on which
//      truncation does nothing and no existing byte can be written, and
//    * after a successful save the written section is retired: setting
//      num_incremental_sections to 0 turns it into an ordinary section, like
//      one read from the file. Its entries keep their cached objects and
//      stream buffers, so everything stays usable in memory; the next change
//      makes a fresh incremental section (ensure_incremental_xref), into which
//      the engine moves every object that is changed again
//      (pdf_xref_ensure_incremental_object). So the next save writes exactly
//      the objects changed since this one: new objects once, an old object
//      again whenever it changed again.
//    The writer itself sets doc->startxref to the update's cross-reference
//    offset, so the next update's /Prev links to this one.
// 2. The engine refuses incremental writes while repair_attempted is set: on
//    a file it repaired when opening, and also after a lazily loaded broken
//    object made it repair later. A repaired file's own cross-reference data
//    is wrong, and the repair forgot where it started (startxref is 0), so an
//    ordinary update would chain (/Prev) to nothing valid and list only the
//    changed objects: readers would have to reconstruct the file. So the
//    first save after a repair writes every object again, giving a complete
//    cross-reference section, chained to the file's own last section when
//    that is at least parseable; then the flag is cleared. Later saves are
//    ordinary updates.
// 3. The output opens the target for update and never creates it: a missing
//    target fails with nothing written. The target must be the file that the
//    last save left (the document's own file or a byte-identical copy of it):
//    its size is checked, and the engine checks its start. That check
//    compares the document's file with the target over the whole size at
//    opening, 256 bytes at a time: most of a save's time on a large file.
//    When the target is the very file the document reads (the usual save),
//    it can only compare the file with itself, so it is skipped: for the
//    length of the write the engine is told that the file it compares has
//    no bytes (file_size 0, restored right after; nothing else of the
//    writer reads it).
// 4. A failed write is undone by cutting the file back to its size before the
//    save; a successful one is flushed to stable storage before it counts.
#include <cstring>

#include "engine/append_only_output.h"
#include "document/cpdf_document.h"
#include "engine/file_stream.h"
#include "engine/engine_call.h"
#include "object/strings.h"

using tov::engine::AppendOnlyFile;

namespace {

// The offset named by the file's last "startxref" when a cross-reference
// section (a table, or an object holding a stream) starts there; 0 otherwise.
// Engine work.
int64_t ParseableStartXref(fz_context* ctx, fz_stream* file, int64_t fileSize) {
  unsigned char tail[1024];
  const int64_t from = fileSize > (int64_t)sizeof tail ? fileSize - (int64_t)sizeof tail : 0;
  fz_seek(ctx, file, from, SEEK_SET);
  const size_t n = fz_read(ctx, file, tail, (size_t)(fileSize - from));
  int64_t offset = 0;
  for (size_t i = n; i-- > 9;) {
    if (memcmp(tail + i - 9, "startxref", 9) != 0) continue;
    size_t k = i;
    while (k < n && (tail[k] == ' ' || tail[k] == '\r' || tail[k] == '\n')) ++k;
    while (k < n && tail[k] >= '0' && tail[k] <= '9' && offset < fileSize)
      offset = offset * 10 + (tail[k++] - '0');
    break;
  }
  if (offset <= 0 || offset >= fileSize) return 0;
  unsigned char head[32] = {0};
  fz_seek(ctx, file, offset, SEEK_SET);
  const size_t got = fz_read(ctx, file, head, sizeof head - 1);
  if (got >= 4 && memcmp(head, "xref", 4) == 0) return offset;
  // "n g obj" of a cross-reference stream
  size_t k = 0;
  int fields = 0;
  while (k < got && fields < 2) {
    if (head[k] < '0' || head[k] > '9') break;
    while (k < got && head[k] >= '0' && head[k] <= '9') ++k;
    while (k < got && head[k] == ' ') ++k;
    ++fields;
  }
  return (fields == 2 && k + 3 <= got && memcmp(head + k, "obj", 3) == 0) ? offset : 0;
}

// Moves every object of a repaired document into the pending section, so that
// the next update is complete. Engine work.
void PendEveryObject(fz_context* ctx, pdf_document* pdf) {
  const int count = pdf_xref_len(ctx, pdf);
  for (int num = 1; num < count; ++num) {
    pdf_xref_entry* entry = pdf_get_xref_entry(ctx, pdf, num);
    if (entry == nullptr || (entry->type != 'n' && entry->type != 'o')) continue;
    pdf_drop_obj(ctx, pdf_load_object(ctx, pdf, num));
    pdf_xref_ensure_incremental_object(ctx, pdf, num);
  }
  if (pdf->startxref == 0) pdf->startxref = ParseableStartXref(ctx, pdf->file, pdf->file_size);
}

}  // namespace

int32_t CpdfDocument::Save(const tovchar_t* path) {
  if (!IsModified()) return 1;

  // The background export works on the same engine document.
  cmmAutoLock guard(documentLock_);
  fz_context* ctx = Context();
  pdf_document* pdf = Pdf();
  if (ctx == nullptr || pdf == nullptr) return 0;

  cmmDeletePtr<tovchar_t> target(DupWide(path != nullptr ? path : widePath_.Get()));
  cmmDeletePtr<char> utf8(WideToMultiByte(target.Get(), TOV_CP_UTF8));
  if (!utf8) return 0;

  AppendOnlyFile file;
  if (!tov::engine::OpenAppendOnlyFile(&file, utf8.Get())) return 0;
  if (file.sizeAtOpen != savedFileSize_) {
    tov::engine::CloseAppendOnlyFile(&file, false);
    return 0;
  }

  const bool repaired = pdf->repair_attempted != 0;
  tov::platform::FileHandle documentFile;
  const bool ownFile = tov::engine::FileOfStream(pdf->file, &documentFile) &&
                       tov::platform::IsSameFile(documentFile, file.handle);
  const int64_t sizeAtOpening = pdf->file_size;
  fz_output* out = nullptr;
  const int code = EngineTry(
      ctx,
      [&] {
        if (repaired) {
          PendEveryObject(ctx, pdf);
          pdf->repair_attempted = 0;
        }
        pdf_write_options options;
        std::memset(&options, 0, sizeof options);
        options.do_incremental = 1;
        options.do_compress = 1;
        out = tov::engine::NewAppendOnlyOutput(ctx, &file);
        if (ownFile) pdf->file_size = 0;  // no self-comparison (see 3. above)
        pdf_write_document(ctx, pdf, out, &options);
        fz_close_output(ctx, out);
      },
      [&] {
        pdf->file_size = sizeAtOpening;
        fz_drop_output(ctx, out);
      });

  const bool ok = code == 0 && tov::platform::SyncFile(file.handle);
  if (!ok) tov::engine::AbandonAppendedBytes(&file);
  tov::engine::CloseAppendOnlyFile(&file, false);
  if (!ok) return 0;

  // Retire what was written (see 1. above).
  if (pdf->num_incremental_sections > 0) pdf->num_incremental_sections = 0;
  savedObjectCount_ = pdf->xref_sections[0].num_objects;
  savedFileSize_ = file.end;
  modified_.store(0);
  return 1;
}
