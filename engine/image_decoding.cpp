// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/image_decoding.h"

#include <mutex>

namespace tov::engine {

namespace {

// The engine's subarea hook: always the whole picture.
void WholePicture(void*, int w, int h, int, fz_irect* subarea) {
  subarea->x0 = 0;
  subarea->y0 = 0;
  subarea->x1 = w;
  subarea->y1 = h;
}

std::mutex& SharedDecodingMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void DecodeWholePictures(fz_context* ctx) noexcept {
  if (ctx != nullptr) fz_tune_image_decode(ctx, WholePicture, nullptr);
}

bool SharesDecoderState(fz_context* ctx, fz_image* image) noexcept {
  if (image == nullptr) return false;
  // fz_compressed_image_buffer neither allocates nor raises: it reads the
  // image's type and buffer (null for pictures that are not compressed).
  const fz_compressed_buffer* buffer = fz_compressed_image_buffer(ctx, image);
  return buffer != nullptr && buffer->params.type == FZ_IMAGE_JBIG2 && buffer->params.u.jbig2.globals != nullptr;
}

void LockSharedDecoding() noexcept { SharedDecodingMutex().lock(); }
void UnlockSharedDecoding() noexcept { SharedDecodingMutex().unlock(); }

}  // namespace tov::engine
