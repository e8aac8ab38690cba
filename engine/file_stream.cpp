// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/file_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/engine_version.h"

namespace tov::engine {

namespace {

using tov::platform::FileHandle;

// Large enough that the engine's walks over neighbouring objects and its
// 256-byte comparison steps mostly stay inside one read.
constexpr size_t kBufferSize = 32 * 1024;

constexpr char kHeader[] = "%PDF-";
constexpr size_t kHeaderLength = sizeof kHeader - 1;

struct FileStreamState {
  FileHandle file;
  bool owned;
  int64_t length;       // bytes shown (the rest is past the end); -1: all
  bool header;          // shows kHeader as the first bytes
  int64_t bufferStart;  // the file offset of buffer[0]
  size_t bufferLength;  // bytes of the buffer that hold file data
  unsigned char buffer[kBufferSize];
};

// The engine's stream contract: stm->pos is the file offset just after the
// buffered bytes (wp), so the reading position is pos - (wp - rp).
int NextFromFile(fz_context* ctx, fz_stream* stm, size_t /*hint*/) {
  auto* state = static_cast<FileStreamState*>(stm->state);
  size_t want = kBufferSize;
  if (state->length >= 0)
    want = stm->pos >= state->length
               ? 0
               : static_cast<size_t>(std::min<int64_t>(kBufferSize, state->length - stm->pos));
  const int64_t n = want == 0 ? 0 : tov::platform::ReadAt(state->file, stm->pos, state->buffer, want);
  if (n < 0) fz_throw(ctx, FZ_ERROR_GENERIC, "read error");
  if (state->header) {
    for (int64_t i = stm->pos; i < static_cast<int64_t>(kHeaderLength) && i < stm->pos + n; ++i)
      state->buffer[i - stm->pos] = static_cast<unsigned char>(kHeader[i]);
  }
  state->bufferStart = stm->pos;
  state->bufferLength = static_cast<size_t>(n);
  stm->rp = state->buffer;
  stm->wp = state->buffer + n;
  stm->pos += n;
  if (n == 0) return EOF;
  return *stm->rp++;
}

void SeekInFile(fz_context* ctx, fz_stream* stm, int64_t offset, int whence) {
  auto* state = static_cast<FileStreamState*>(stm->state);
  int64_t target = offset;
  if (whence == SEEK_END) {
    const int64_t size =
        state->length >= 0 ? state->length : tov::platform::FileSizeOf(state->file);
    if (size < 0) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek: the file size is unknown");
    target = size + offset;
  } else if (whence == SEEK_CUR) {
    target = stm->pos - (stm->wp - stm->rp) + offset;
  }
  if (target < 0) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek before the start of the file");
  const int64_t bufferEnd = state->bufferStart + static_cast<int64_t>(state->bufferLength);
  if (target >= state->bufferStart && target <= bufferEnd) {
    // Inside what the buffer holds: no read.
    stm->rp = state->buffer + (target - state->bufferStart);
    stm->wp = state->buffer + state->bufferLength;
    stm->pos = bufferEnd;
  } else {
    stm->rp = stm->wp = state->buffer;
    state->bufferStart = target;
    state->bufferLength = 0;
    stm->pos = target;
  }
}

void DropFileStream(fz_context* ctx, void* opaque) {
  auto* state = static_cast<FileStreamState*>(opaque);
  if (state->owned) tov::platform::CloseFile(&state->file);
  fz_free(ctx, state);
}

// Takes state (freed, and its file closed when owned, if this fails).
fz_stream* NewStream(fz_context* ctx, FileStreamState* state) {
  fz_stream* stm = fz_new_stream(ctx, state, NextFromFile, DropFileStream);
  stm->seek = SeekInFile;
  return stm;
}

FileStreamState* NewState(fz_context* ctx) {
  auto* state = static_cast<FileStreamState*>(fz_calloc(ctx, 1, sizeof(FileStreamState)));
  state->file = FileHandle{};
  state->length = -1;
  return state;
}

}  // namespace

fz_stream* OpenFileStream(fz_context* ctx, const char* utf8Path, int64_t length, bool header) {
  FileStreamState* state = NewState(ctx);
  state->length = length < 0 ? -1 : length;
  state->header = header;
  if (!tov::platform::OpenExistingForReading(utf8Path, &state->file)) {
    fz_free(ctx, state);
    fz_throw(ctx, FZ_ERROR_GENERIC, "cannot open file '%s'", utf8Path != nullptr ? utf8Path : "");
  }
  state->owned = true;
  return NewStream(ctx, state);
}

bool FileOfStream(fz_stream* stm, FileHandle* file) noexcept {
  if (stm == nullptr || stm->next != NextFromFile || file == nullptr) return false;
  *file = static_cast<FileStreamState*>(stm->state)->file;
  return true;
}

bool HeaderDamaged(FileHandle file) noexcept {
  unsigned char head[kHeaderLength];
  if (tov::platform::ReadAt(file, 0, head, kHeaderLength) != static_cast<int64_t>(kHeaderLength))
    return false;
  return std::memcmp(head, kHeader, kHeaderLength) != 0;
}

int64_t LengthOfStream(fz_stream* stm) noexcept {
  if (stm == nullptr || stm->next != NextFromFile) return -1;
  const auto* state = static_cast<const FileStreamState*>(stm->state);
  return state->length >= 0 ? state->length : tov::platform::FileSizeOf(state->file);
}

fz_stream* NewFileStreamOver(fz_context* ctx, FileHandle file) {
  FileStreamState* state = NewState(ctx);
  state->file = file;
  state->owned = false;
  return NewStream(ctx, state);
}

}  // namespace tov::engine
