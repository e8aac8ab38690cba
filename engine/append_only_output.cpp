// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/append_only_output.h"

#include <cstdio>

#include "engine/file_stream.h"

namespace tov::engine {

namespace {

using tov::platform::WriteAt;

void WriteAppended(fz_context* ctx, void* state, const void* data, size_t n) {
  auto* f = static_cast<AppendOnlyFile*>(state);
  if (n == 0) return;
  if (f->position < f->sizeAtOpen)
    fz_throw(ctx, FZ_ERROR_GENERIC, "refusing to overwrite bytes that the file already holds");
  const char* error = "write failed";
  if (f->sizeLimit >= 0 && f->position + static_cast<int64_t>(n) > f->sizeLimit) {
    // Fault injection: what fits below the limit reaches the file and the
    // write fails, as a write does when the disk fills up half-way.
    if (f->position < f->sizeLimit)
      WriteAt(f->handle, f->position, data, static_cast<size_t>(f->sizeLimit - f->position), &error);
    fz_throw(ctx, FZ_ERROR_GENERIC, "cannot write: %s", "file size limit reached");
  }
  // A failed write may have stored some of its bytes: the file is then
  // longer than `end` says, which AbandonAppendedBytes mends.
  if (!WriteAt(f->handle, f->position, data, n, &error))
    fz_throw(ctx, FZ_ERROR_GENERIC, "cannot write: %s", error);
  f->position += static_cast<int64_t>(n);
  if (f->position > f->end) f->end = f->position;
}

void SeekAppended(fz_context* ctx, void* state, int64_t offset, int whence) {
  auto* f = static_cast<AppendOnlyFile*>(state);
  int64_t base = 0;
  if (whence == SEEK_CUR) base = f->position;
  else if (whence == SEEK_END) base = f->end;
  if (base + offset < 0) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek before the start of the file");
  f->position = base + offset;
}

int64_t TellAppended(fz_context* /*ctx*/, void* state) {
  return static_cast<AppendOnlyFile*>(state)->position;
}

void TruncateAppended(fz_context* /*ctx*/, void* /*state*/) {}

// Before it appends, the engine reads the file's start back to check that it
// still holds the document's original bytes, 256 bytes and a seek at a time:
// a stream over the open file whose seeks stay in its buffer
// (engine/file_stream.h). The engine drops it before it writes.
fz_stream* StreamFromAppended(fz_context* ctx, void* state) {
  return NewFileStreamOver(ctx, static_cast<AppendOnlyFile*>(state)->handle);
}

}  // namespace

bool OpenAppendOnlyFile(AppendOnlyFile* file, const char* utf8Path) noexcept {
  int64_t size = 0;
  if (!tov::platform::OpenExistingForUpdate(utf8Path, &file->handle, &size)) return false;
  file->sizeAtOpen = size;
  file->end = size;
  file->position = size;
  return true;
}

fz_output* NewAppendOnlyOutput(fz_context* ctx, AppendOnlyFile* file) {
  fz_output* out = fz_new_output(ctx, 8192, file, WriteAppended, nullptr, nullptr);
  out->seek = SeekAppended;
  out->tell = TellAppended;
  out->truncate = TruncateAppended;
  out->as_stream = StreamFromAppended;
  return out;
}

bool AbandonAppendedBytes(AppendOnlyFile* file) noexcept {
  if (!file->handle.IsOpen()) return false;
  // Whatever this output counted: a short write leaves bytes it never
  // counted, so the file is always cut (cutting to the same size is free).
  if (!tov::platform::TruncateTo(file->handle, file->sizeAtOpen)) return false;
  file->end = file->sizeAtOpen;
  file->position = file->sizeAtOpen;
  return tov::platform::FileSizeOf(file->handle) == file->sizeAtOpen;
}

AppendOnlyFile::~AppendOnlyFile() {
  if (handle.IsOpen()) tov::platform::CloseFile(&handle);
}

}  // namespace tov::engine
