// CpdfDocument::Save: appending the document's changes to its file as one
// incremental update.
//
// The engine-document fields that this needs are set and read by
// engine/incremental_save.h, which says how the engine's writer works and
// why. In short: the writer gets an append-only output (nothing written can
// be cut or overwritten), the written section is retired after a successful
// save so that the next one appends only what changed since, the first save
// after a repair writes every object again, and a write onto the document's
// own file skips the engine's comparison of that file with itself.
//
// The output opens the target for update and never creates it: a missing
// target fails with nothing written. The target must be the file that the
// last save left (the document's own file or a byte-identical copy of it):
// its size is checked, and the engine checks its start. A failed write is
// undone by cutting the file back to its size before the save; a successful
// one is flushed to stable storage before it counts.
#include <cstring>

#include "document/cpdf_document.h"
#include "engine/append_only_output.h"
#include "engine/engine_call.h"
#include "engine/file_stream.h"
#include "engine/incremental_save.h"
#include "object/strings.h"

using tov::engine::AppendOnlyFile;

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

  const bool repaired = tov::engine::WasRepaired(pdf);
  tov::platform::FileHandle documentFile;
  const bool ownFile = tov::engine::FileOfStream(tov::engine::DocumentFile(pdf), &documentFile) &&
                       tov::platform::IsSameFile(documentFile, file.handle);
  const int64_t sizeAtOpening = tov::engine::DocumentFileSize(pdf);
  fz_output* out = nullptr;
  const int code = EngineTry(
      ctx,
      [&] {
        if (repaired) tov::engine::PrepareCompleteUpdate(ctx, pdf);
        pdf_write_options options;
        std::memset(&options, 0, sizeof options);
        options.do_incremental = 1;
        options.do_compress = 1;
        out = tov::engine::NewAppendOnlyOutput(ctx, &file);
        if (ownFile) tov::engine::HideFileFromComparison(pdf);
        pdf_write_document(ctx, pdf, out, &options);
        fz_close_output(ctx, out);
      },
      [&] {
        tov::engine::RestoreFileSize(pdf, sizeAtOpening);
        fz_drop_output(ctx, out);
      });

  const bool ok = code == 0 && tov::platform::SyncFile(file.handle);
  if (!ok) tov::engine::AbandonAppendedBytes(&file);
  tov::engine::CloseAppendOnlyFile(&file, false);
  if (!ok) return 0;

  tov::engine::RetireWrittenSection(pdf);
  savedObjectCount_ = tov::engine::NewestSectionObjectCount(pdf);
  savedFileSize_ = file.end;
  modified_.store(0);
  return 1;
}
