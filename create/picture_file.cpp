// SPDX-License-Identifier: AGPL-3.0-or-later
#include "create/picture_file.h"

#include "platform/file_system.h"

namespace tov::create {

namespace {

// How much a reused buffer grows beyond the file that needs it, so that a
// run of slightly larger files does not move it every time: half again.
size_t GrownCapacity(size_t have, size_t need) {
  const size_t grown = have + have / 2;
  return grown > need ? grown : need;
}

}  // namespace

fz_buffer* ReadPictureFileInto(fz_context* ctx, const char* path, const tov::platform::FileFacts* expected,
                               fz_buffer** reuse, tov::platform::FileFacts* facts, const char* doing,
                               const char* changedSince) {
  tov::platform::FileHandle file;
  if (!tov::platform::OpenExistingForReading(path, &file))
    fz_throw(ctx, FZ_ERROR_GENERIC, "%s '%s': not a regular file that can be read", doing, path);
  tov::platform::FileFacts now;
  if (!tov::platform::FactsOf(file, &now) || (expected != nullptr && now != *expected)) {
    tov::platform::CloseFile(&file);
    fz_throw(ctx, FZ_ERROR_GENERIC, "%s '%s': it changed after it was %s", doing, path, changedSince);
  }
  fz_try(ctx) {
    const size_t size = static_cast<size_t>(now.size);
    // A buffer that anyone else still holds (an image in the engine's
    // store, say) keeps its bytes: the file goes into a new one.
    if (*reuse != nullptr && (*reuse)->refs != 1) {
      fz_drop_buffer(ctx, *reuse);
      *reuse = nullptr;
    }
    if (*reuse != nullptr && (*reuse)->cap < size) {
      const size_t capacity = GrownCapacity((*reuse)->cap, size);
      fz_drop_buffer(ctx, *reuse);  // nothing in it to keep
      *reuse = nullptr;
      *reuse = fz_new_buffer(ctx, capacity);
    }
    if (*reuse == nullptr) *reuse = fz_new_buffer(ctx, size > 0 ? size : 1);
    (*reuse)->len = 0;
    if (tov::platform::ReadAt(file, 0, (*reuse)->data, size) != now.size)
      fz_throw(ctx, FZ_ERROR_GENERIC, "%s '%s': it could not be read whole", doing, path);
    (*reuse)->len = size;
  }
  fz_always(ctx) { tov::platform::CloseFile(&file); }
  fz_catch(ctx) { fz_rethrow(ctx); }
  *facts = now;
  return fz_keep_buffer(ctx, *reuse);
}

}  // namespace tov::create
