// SPDX-License-Identifier: AGPL-3.0-or-later
#include "create/picture_file.h"

#include "platform/file_system.h"
#include "platform/folder.h"

namespace tov::create {

fz_buffer* ReadPictureFile(fz_context* ctx, const ImageEntry& entry) {
  const char* path = entry.path.c_str();
  tov::platform::FileHandle file;
  if (!tov::platform::OpenExistingForReading(path, &file))
    fz_throw(ctx, FZ_ERROR_GENERIC, "skipping '%s': not a regular file that can be read", path);
  tov::platform::FileFacts now;
  // The facts come from the open handle, not from the path, so they describe the same file that is
  // read below. An entry without scanned set skips the comparison.
  if (!tov::platform::FactsOf(file, &now) || (entry.scanned && now != entry.facts)) {
    // Closed by hand because fz_throw jumps away and the fz_always below does not cover this
    // point.
    tov::platform::CloseFile(&file);
    fz_throw(ctx, FZ_ERROR_GENERIC, "skipping '%s': it changed after the folder was listed", path);
  }
  fz_buffer* buffer = nullptr;
  fz_try(ctx) {
    const size_t size = static_cast<size_t>(now.size);
    buffer = fz_new_buffer(ctx, size > 0 ? size : 1);
    if (tov::platform::ReadAt(file, 0, buffer->data, size) != now.size)
      fz_throw(ctx, FZ_ERROR_GENERIC, "skipping '%s': it could not be read whole", path);
    // fz_new_buffer sets only the capacity, so the length is set after a full read.
    buffer->len = size;
  }
  fz_always(ctx) { tov::platform::CloseFile(&file); }
  fz_catch(ctx) {
    fz_drop_buffer(ctx, buffer);
    fz_rethrow(ctx);
  }
  return buffer;
}

}  // namespace tov::create
