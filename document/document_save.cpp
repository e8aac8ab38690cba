// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfDocument::Save: appending the document's changes to its file as one
// incremental update.
//
// The engine-document fields that this needs are set and read by
// engine/incremental_save.h, which says how the engine's writer works and
// why. In short: the writer gets an append-only output (nothing written can
// be cut or overwritten), the written section is retired after a successful
// save so that the next one appends only what changed since, a failed write
// puts back what it moved in the engine document, and the first save after
// a repair appends the whole document as one self-contained section. The
// update itself is written from the changed objects alone
// (engine/update_writer.h: what the engine's writer writes, without its
// passes over every object of the document) unless the document needs the
// engine's writer (encrypted, signatures pending, the whole document).
//
// The output opens the target for update and never creates it: a missing
// target fails with nothing written. The target must be the file that the
// last save left: its size is checked, so are its last bytes (up to 4 KB,
// document/file_tail.h), and a target that is not the very
// file the document reads (a copy, or a file put in its place) must start
// with the bytes that the document was read from, which the module compares
// itself. The engine's own comparison
// (the document's bytes at opening against the target's, 256 bytes and two
// seeks at a time) is skipped: it took most of a save's time on a large
// file, it cannot see the updates of this session, and it would take the
// header the document may be read with (engine/file_stream.h) for a
// difference. A failed write is undone by cutting the file back to exactly
// its size before the save, whatever part of the update reached it; a
// successful one is flushed to stable storage before it counts.
#include <algorithm>
#include <cstring>
#include <vector>

#include "document/cpdf_document.h"
#include "engine/append_only_output.h"
#include "engine/boundary.h"
#include "engine/engine_call.h"
#include "engine/file_stream.h"
#include "engine/incremental_save.h"
#include "engine/revision_ends.h"
#include "engine/update_writer.h"
#include "object/strings.h"

using tov::engine::AppendOnlyFile;

namespace {

// True when both files hold the same first `length` bytes.
bool SameStart(tov::platform::FileHandle a, tov::platform::FileHandle b, int64_t length) {
  std::vector<unsigned char> x(64 * 1024), y(64 * 1024);
  for (int64_t at = 0; at < length;) {
    const size_t want =
        static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(x.size()), length - at));
    if (tov::platform::ReadAt(a, at, x.data(), want) != static_cast<int64_t>(want) ||
        tov::platform::ReadAt(b, at, y.data(), want) != static_cast<int64_t>(want) ||
        std::memcmp(x.data(), y.data(), want) != 0)
      return false;
    at += static_cast<int64_t>(want);
  }
  return true;
}

// The cross-reference offset that the last "startxref" of what the output
// appended names; -1 when there is none inside the appended bytes.
int64_t AppendedStartXref(const AppendOnlyFile& file) {
  unsigned char tail[128];
  const int64_t from = std::max(file.sizeAtOpen, file.end - static_cast<int64_t>(sizeof tail));
  const size_t want = static_cast<size_t>(file.end - from);
  if (tov::platform::ReadAt(file.handle, from, tail, want) != static_cast<int64_t>(want)) return -1;
  const int64_t offset = tov::engine::LastStartXrefIn(tail, want);
  return offset >= file.sizeAtOpen && offset < file.end ? offset : -1;
}

}  // namespace

int32_t CpdfDocument::Save(const tovchar_t* path) try {
  if (!IsModified()) return 1;

  // The background export works on the same engine document.
  cmmAutoLock guard(documentLock_);
  fz_context* ctx = Context();
  pdf_document* pdf = Pdf();
  if (ctx == nullptr || pdf == nullptr) return 0;

  cmmDeletePtr<tovchar_t> target(DupWide(path != nullptr ? path : widePath_.Get()));
  cmmDeletePtr<char> utf8(WideToMultiByte(target.Get()));
  if (!utf8) return 0;

  AppendOnlyFile file;
  if (!tov::engine::OpenAppendOnlyFile(&file, utf8.Get())) return 0;
  // The target must end as the document's last revision ends: a file of
  // the same size written in its place (by name or over its bytes) does not.
  if (file.sizeAtOpen != savedFileSize_ || !savedTail_.Matches(file.handle)) return 0;
  if (saveSizeLimitForTesting_ >= 0) file.sizeLimit = file.sizeAtOpen + saveSizeLimitForTesting_;

  const bool whole = tov::engine::WasRepaired(pdf);
  tov::platform::FileHandle documentFile;
  const bool ownFile = tov::engine::FileOfStream(tov::engine::DocumentFile(pdf), &documentFile) &&
                       tov::platform::IsSameFile(documentFile, file.handle);
  // Another file must start with the bytes the document was read from (the
  // updates since may have gone to that file only). The module compares
  // them itself, 64 KB at a time, and the engine's own comparison is
  // skipped (see the top of this file).
  if (!ownFile && (!documentFile.IsOpen() ||
                   !SameStart(documentFile, file.handle, tov::engine::DocumentFileSize(pdf))))
    return 0;

  const tov::engine::WriteState before = tov::engine::CaptureWriteState(pdf);
  fz_output* out = nullptr;
  const int code = EngineTry(
      ctx,
      [&] {
        pdf_write_options options;
        std::memset(&options, 0, sizeof options);
        options.do_incremental = whole ? 0 : 1;
        options.do_compress = 1;
        out = tov::engine::NewAppendOnlyOutput(ctx, &file);
        if (!whole && tov::engine::CanWriteUpdate(ctx, pdf)) {
          // The same update as the engine's writer, without its passes
          // over every object of the document (engine/update_writer.h).
          tov::engine::WriteUpdate(ctx, pdf, out);
        } else {
          if (!whole) tov::engine::HideFileFromComparison(pdf);
          pdf_write_document(ctx, pdf, out, &options);
        }
        fz_close_output(ctx, out);
      },
      [&] {
        tov::engine::RestoreFileSize(pdf, before.fileSize);
        fz_drop_output(ctx, out);
      });

  bool ok = code == 0 && tov::platform::SyncFile(file.handle);
  const int64_t wholeXref = ok && whole ? AppendedStartXref(file) : -1;
  if (whole && wholeXref < 0) ok = false;
  if (!ok) {
    tov::engine::RestoreWriteState(pdf, before);
    if (!tov::engine::AbandonAppendedBytes(&file)) {
      // The file could not be cut back: what follows its last complete
      // update belongs to no revision, and the next update goes after it.
      const int64_t size = tov::platform::FileSizeOf(file.handle);
      if (size > savedFileSize_) {
        savedFileSize_ = size;
        savedTail_.Take(file.handle, size);
      }
    }
    return 0;
  }

  if (whole) tov::engine::FinishWholeWrite(pdf, wholeXref);
  tov::engine::RetireWrittenSection(pdf);
  savedFileSize_ = file.end;
  // Read back from the system's cache; when that fails nothing is kept and
  // the next save refuses rather than append to a file it cannot check.
  savedTail_.Take(file.handle, file.end);
  modified_.store(0);
  pageOrderUnsaved_.store(0);
  return 1;
} catch (...) {
  return tov::engine::AtBoundary(__func__, 0);
}
