// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/private_document.h"

#include <mupdf/pdf.h>

#include "engine/engine_allocator.h"
#include "engine/engine_call.h"
#include "engine/engine_messages.h"
#include "engine/file_stream.h"
#include "engine/image_decoding.h"
#include "engine/incremental_save.h"
#include "engine/system_fonts.h"

namespace tov::engine {

PrivateDocument::~PrivateDocument() {
  if (ctx_ == nullptr) return;
  fz_drop_document(ctx_, doc_);
  fz_drop_context(ctx_);
}

void PrivateDocument::RouteMessages() noexcept {
  if (ctx_ != nullptr) RouteEngineMessages(ctx_);
}

bool PrivateDocument::FileOf(fz_context* hostCtx, fz_document* hostDoc, tov::platform::FileHandle* file) noexcept {
  if (hostCtx == nullptr || hostDoc == nullptr || file == nullptr) return false;
  pdf_document* pdf = pdf_specifics(hostCtx, hostDoc);
  if (pdf == nullptr || WasRepaired(pdf)) return false;
  fz_stream* stream = DocumentFile(pdf);
  tov::platform::FileHandle found;
  if (!FileOfStream(stream, &found)) return false;
  // The whole file as it is on disk, not a revision cut short.
  const int64_t size = tov::platform::FileSizeOf(found);
  if (size < 0 || LengthOfStream(stream) != size) return false;
  *file = found;
  return true;
}

bool PrivateDocument::Open(tov::platform::FileHandle file, int32_t pageCount, Threads threads,
                           size_t storeBytes) noexcept {
  if (ctx_ != nullptr) return false;
  fz_locks_context callbacks = locks_.Callbacks();
  fz_context* ctx = NewEngineContext(threads == Threads::kClones ? &callbacks : nullptr, storeBytes);
  if (ctx == nullptr) return false;
  // The same fonts as the host's context, so that its pages draw alike.
  InstallSystemFonts(ctx);
  DecodeWholePictures(ctx);
  fz_document* doc = nullptr;
  fz_stream* stream = nullptr;
  int32_t count = -1;
  bool clean = false;
  EngineTry(
      ctx,
      [&] {
        SilenceEngineMessages(ctx);
        stream = NewFileStreamOver(ctx, file);
        pdf_document* pdf = pdf_open_document_with_stream(ctx, stream);
        doc = &pdf->super;
        // A file that opens with the empty password reads as it did for the
        // host, whatever password the host gave; any other is not read here.
        clean = !WasRepaired(pdf) && !pdf_needs_password(ctx, pdf);
        if (clean) count = fz_count_pages(ctx, doc);
        // Counting may repair what the opening did not.
        clean = clean && !WasRepaired(pdf);
      },
      [&] { fz_drop_stream(ctx, stream); });
  if (doc == nullptr || !clean || count != pageCount) {
    if (doc != nullptr) fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
    return false;
  }
  ctx_ = ctx;
  doc_ = doc;
  return true;
}

}  // namespace tov::engine
