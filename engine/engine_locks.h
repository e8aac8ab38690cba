// EngineLocks: the lock callbacks that the engine context is made with.
//
// The engine serialises its shared state (the allocator and the resource
// store, FreeType, the glyph cache) by calling these with one of its lock
// numbers, 0 .. FZ_LOCK_MAX - 1. The callbacks never throw: an exception
// cannot travel through the engine's C frames.
#ifndef TOVPDF_ENGINE_ENGINE_LOCKS_H
#define TOVPDF_ENGINE_ENGINE_LOCKS_H

#include <mupdf/fitz.h>

#include "object/cmm_lock.h"

namespace tov::engine {

class EngineLocks {
 public:
  EngineLocks() = default;
  EngineLocks(const EngineLocks&) = delete;
  EngineLocks& operator=(const EngineLocks&) = delete;

  // The callbacks for fz_new_context, bound to this object; it must outlive
  // the context and every clone of it.
  fz_locks_context Callbacks() noexcept;

 private:
  static void Lock(void* user, int lock);
  static void Unlock(void* user, int lock);

  cmmLock lock_;
};

}  // namespace tov::engine

#endif
