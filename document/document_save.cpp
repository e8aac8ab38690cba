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
//    * after a successful save the written section is retired
//      (engine_save_state.h: RetireWrittenSection).
//    The writer itself sets doc->startxref to the update's cross-reference
//    offset, so the next update's /Prev links to this one.
// 2. A failed write changes nothing that lasts: the file is cut back to its
//    size before the save, whatever part of the update reached it, and the
//    engine fields that the writer moved are put back (engine_save_state.h),
//    so a retry writes the same update, chained to the last good one.
// 3. The engine refuses incremental writes while repair_attempted is set: on
//    a file it repaired when opening (no revision of it reads cleanly), and
//    also after a lazily loaded broken object made it repair later. Such a
//    file's own cross-reference data is wrong, so an ordinary update would
//    chain (/Prev) to nothing valid and list only the changed objects:
//    readers would have to reconstruct the file again, on every open. So the
//    first save after a repair appends the whole document as the engine now
//    reads it: every object, with its stream data, and one cross-reference
//    table of every object with no /Prev (the engine's full writer, through
//    the same append-only output, so every offset counts from the start of
//    the file). Readers take that section whole and need no repair; later
//    saves are ordinary updates chained to it.
// 4. The output opens the target for update and never creates it: a missing
//    target fails with nothing written. The target must be the file that the
//    last save left (the document's own file or a byte-identical copy of it):
//    its size is checked, and the engine checks its start. That check
//    compares the document's file with the target over the whole size at
//    opening, 256 bytes at a time: most of a save's time on a large file.
//    When the target is the very file the document reads (the usual save),
//    it can only compare the file with itself, so it is skipped: for the
//    length of the write the engine is told that the file it compares has
//    no bytes (file_size 0, restored right after; nothing else of the
//    writer reads it). The whole-document write of 3. makes no such check,
//    so the module compares a foreign target itself.
// 5. A successful write is flushed to stable storage before it counts.
#include <algorithm>
#include <cstring>
#include <vector>

#include "document/append_only_output.h"
#include "document/cpdf_document.h"
#include "document/engine_save_state.h"
#include "document/file_stream.h"
#include "document/revision_ends.h"
#include "module/engine_call.h"
#include "module/strings.h"
#include "module/tovpdf_module.h"

using tov::document::AppendOnlyFile;

namespace {

// True when both files hold the same first `length` bytes.
bool SameStart(tov::platform::FileHandle a, tov::platform::FileHandle b, int64_t length) {
  std::vector<unsigned char> x(64 * 1024), y(64 * 1024);
  for (int64_t at = 0; at < length;) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(x.size()), length - at));
    if (tov::platform::ReadAt(a, at, x.data(), want) != static_cast<int64_t>(want) ||
        tov::platform::ReadAt(b, at, y.data(), want) != static_cast<int64_t>(want) ||
        std::memcmp(x.data(), y.data(), want) != 0)
      return false;
    at += static_cast<int64_t>(want);
  }
  return true;
}

// The cross-reference offset named by the last "startxref" of what the
// output wrote; -1 when it cannot be read there.
int64_t WrittenStartXref(const AppendOnlyFile& file) {
  unsigned char tail[128];
  const int64_t from = std::max(file.sizeAtOpen, file.end - static_cast<int64_t>(sizeof tail));
  const size_t want = static_cast<size_t>(file.end - from);
  if (tov::platform::ReadAt(file.handle, from, tail, want) != static_cast<int64_t>(want)) return -1;
  const int64_t offset = tov::document::LastStartXrefIn(tail, want);
  return offset >= file.sizeAtOpen && offset < file.end ? offset : -1;
}

}  // namespace

int32_t CpdfDocument::Save(const tovchar_t* path) {
  if (!IsModified()) return 1;

  // The background export works on the same engine document.
  cmmAutoLock guard(documentLock_);
  fz_context* ctx = EngineContext();
  pdf_document* pdf = Pdf();
  if (ctx == nullptr || pdf == nullptr) return 0;

  cmmDeletePtr<tovchar_t> target(DupWide(path != nullptr ? path : widePath_.Get()));
  cmmDeletePtr<char> utf8(WideToMultiByte(target.Get(), TOV_CP_UTF8));
  if (!utf8) return 0;

  AppendOnlyFile file;
  if (!tov::document::OpenAppendOnlyFile(&file, utf8.Get())) return 0;
  if (file.sizeAtOpen != savedFileSize_) {
    tov::document::CloseAppendOnlyFile(&file, false);
    return 0;
  }
  if (saveSizeLimitForTesting_ >= 0) file.sizeLimit = file.sizeAtOpen + saveSizeLimitForTesting_;

  // A repaired document is written whole (see 3. above).
  const bool whole = pdf->repair_attempted != 0;
  tov::platform::FileHandle documentFile;
  const bool ownFile = tov::document::FileOfStream(pdf->file, &documentFile) &&
                       tov::platform::IsSameFile(documentFile, file.handle);
  if (whole && !ownFile &&
      (!documentFile.IsOpen() || !SameStart(documentFile, file.handle, savedFileSize_))) {
    tov::document::CloseAppendOnlyFile(&file, false);
    return 0;
  }

  const tov::document::EngineWriteState before = tov::document::CaptureWriteState(pdf);
  fz_output* out = nullptr;
  const int code = EngineTry(
      ctx,
      [&] {
        pdf_write_options options;
        std::memset(&options, 0, sizeof options);
        options.do_incremental = whole ? 0 : 1;
        options.do_compress = 1;
        out = tov::document::NewAppendOnlyOutput(ctx, &file);
        if (ownFile && !whole) pdf->file_size = 0;  // no self-comparison (see 4. above)
        pdf_write_document(ctx, pdf, out, &options);
        fz_close_output(ctx, out);
      },
      [&] {
        pdf->file_size = before.fileSize;
        fz_drop_output(ctx, out);
      });

  bool ok = code == 0 && tov::platform::SyncFile(file.handle);
  const int64_t wholeXref = ok && whole ? WrittenStartXref(file) : -1;
  if (whole && wholeXref < 0) ok = false;
  if (!ok) {
    tov::document::RestoreWriteState(pdf, before);
    if (!tov::document::AbandonAppendedBytes(&file)) {
      // The file could not be cut back: what follows its last complete
      // update belongs to no revision, and the next update goes after it.
      const int64_t size = tov::platform::FileSizeOf(file.handle);
      if (size >= savedFileSize_) savedFileSize_ = size;
    }
    tov::document::CloseAppendOnlyFile(&file, false);
    return 0;
  }
  tov::document::CloseAppendOnlyFile(&file, false);

  if (whole) {
    // The appended section stands alone: later updates chain to it.
    pdf->startxref = wholeXref;
    pdf->repair_attempted = 0;
  }
  tov::document::RetireWrittenSection(pdf);
  savedObjectCount_ = pdf_xref_len(ctx, pdf);
  savedFileSize_ = file.end;
  modified_.store(0);
  return 1;
}
