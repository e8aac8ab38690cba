// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/own_glyph_cache.h"

#include "engine/engine_call.h"
#include "engine/engine_locks.h"
#include "engine/engine_version.h"

// The engine's own (fitz/draw-glyph.c), not in its public headers. The first
// makes the cache of a new root context: one reference, stored in
// ctx->glyph_cache; it raises an error when out of memory. The second drops
// the context's reference under FZ_LOCK_GLYPHCACHE (fz_drop_context calls
// it); the last reference purges the cache and frees it.
extern "C" void fz_new_glyph_cache_context(fz_context* ctx);
extern "C" void fz_drop_glyph_cache_context(fz_context* ctx);

namespace tov::engine {

bool OwnGlyphCache::Attach(fz_context* clone) noexcept {
  if (clone == nullptr || clone->glyph_cache == nullptr) return false;
  fz_glyph_cache* const shared = clone->glyph_cache;
  fz_glyph_cache* own = nullptr;
  // Made with the shared locks (it only allocates).
  const int code = EngineTry(clone, [&] {
    fz_new_glyph_cache_context(clone);
    own = clone->glyph_cache;
  });
  clone->glyph_cache = shared;
  if (code != 0 || own == nullptr) return false;
  // The clone's reference to the shared cache goes under the shared lock; the
  // context it was cloned from still holds one, so the cache stays.
  fz_drop_glyph_cache_context(clone);
  shared_ = clone->locks;
  clone->glyph_cache = own;
  clone->locks.user = this;
  clone->locks.lock = Lock;
  clone->locks.unlock = Unlock;
  return true;
}

void OwnGlyphCache::Lock(void* user, int lock) noexcept {
  auto* self = static_cast<OwnGlyphCache*>(user);
  if (lock == FZ_LOCK_GLYPHCACHE) {
    EngineLocks::NoteTaken(lock);
    self->glyphs_.Lock();
  } else {
    self->shared_.lock(self->shared_.user, lock);
  }
}

void OwnGlyphCache::Unlock(void* user, int lock) noexcept {
  auto* self = static_cast<OwnGlyphCache*>(user);
  if (lock == FZ_LOCK_GLYPHCACHE) {
    EngineLocks::NoteReleased(lock);
    self->glyphs_.Unlock();
  } else {
    self->shared_.unlock(self->shared_.user, lock);
  }
}

}  // namespace tov::engine
