// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/engine_context.h"

#include "engine/engine_allocator.h"
#include "engine/engine_call.h"
#include "engine/engine_messages.h"
#include "engine/system_fonts.h"
#include "engine/image_decoding.h"

namespace tov::engine {

EngineContext::~EngineContext() {
  if (ctx_ != nullptr) fz_drop_context(ctx_);
}

bool EngineContext::Make() noexcept {
  if (ctx_ != nullptr) return true;
  const fz_locks_context locks = locks_.Callbacks();
  fz_context* ctx = NewEngineContext(&locks, FZ_STORE_UNLIMITED);
  if (ctx == nullptr) return false;
  // Registered once for the context (and its clones, which share the list);
  // registering again on every open would only re-read the list.
  const int code = EngineTry(ctx, [&] { fz_register_document_handlers(ctx); });
  if (code != 0) {
    fz_drop_context(ctx);
    return false;
  }
  // Before any clone: a clone keeps the callbacks its parent had (and shares
  // the font hooks).
  RouteEngineMessages(ctx);
  InstallSystemFonts(ctx);
  DecodeWholePictures(ctx);
  ctx_ = ctx;
  bgr_ = fz_device_bgr(ctx);
  return true;
}

}  // namespace tov::engine
