// SPDX-License-Identifier: AGPL-3.0-or-later
// OwnGlyphCache: a glyph cache, and the lock in front of it, for a group of
// cloned engine contexts apart from the one the host's threads share.
//
// The engine keeps one glyph cache per root context; its clones share it
// behind the lock number FZ_LOCK_GLYPHCACHE, and a FreeType glyph that is not
// in the cache is rasterised while that lock is held. So a thread that draws
// glyphs nobody has drawn yet (the background export, at its own small size)
// keeps every other thread of the context from looking up even the glyphs
// it has, and its glyphs push the others' out of the cache (about one
// megabyte, least recently used first). A clone attached here has a cache of
// its own behind a lock of its own; the allocator and FreeType locks stay the
// shared ones, since the objects (fonts, pixmaps) stay shared.
//
// Clones made from an attached clone share its cache and lock. The object
// must outlive every context attached to it and their clones: their cache
// goes when the last of them is dropped, through this object's lock.
#ifndef TOVPDF_ENGINE_OWN_GLYPH_CACHE_H
#define TOVPDF_ENGINE_OWN_GLYPH_CACHE_H

#include <mupdf/fitz.h>

#include "platform/short_lock.h"

namespace tov::engine {

class OwnGlyphCache {
 public:
  OwnGlyphCache() = default;
  OwnGlyphCache(const OwnGlyphCache&) = delete;
  OwnGlyphCache& operator=(const OwnGlyphCache&) = delete;

  // Purpose: gives clone a new, empty glyph cache behind this object's lock.
  // Params:  clone, a context fz_clone_context has just made, not yet used by
  //          any other thread. One clone per object.
  // Returns: true when the clone has its own cache now; false when the engine
  //          could not make one (out of memory): the clone then keeps the
  //          shared cache, which works as before.
  bool Attach(fz_context* clone) noexcept;

 private:
  static void Lock(void* user, int lock) noexcept;
  static void Unlock(void* user, int lock) noexcept;

  fz_locks_context shared_{};
  tov::platform::ShortLock glyphs_;
};

}  // namespace tov::engine

#endif
