// SPDX-License-Identifier: AGPL-3.0-or-later
// EngineLocks: the lock callbacks that the engine context is made with.
//
// The engine serialises its shared state by calling these with one of its
// lock numbers, 0 .. FZ_LOCK_MAX - 1: the allocator and the resource store
// (FZ_LOCK_ALLOC, taken on every allocation and every reference count of a
// shared object), FreeType, the glyph cache. Each number has a lock of its
// own, so a thread drawing glyphs does not wait for another one allocating.
//
// They are plain (not recursive) mutexes: the engine never takes a lock it
// already holds. Its rule (fitz/context.h) is that lock n is never taken
// while lock i <= n is held, and its store lets go of FZ_LOCK_ALLOC before it
// calls the drop functions that free memory again. Builds without NDEBUG
// check that rule on every call and stop the program where it is broken.
//
// The engine takes them many thousand times for one page, so the
// callbacks do no more than take the lock (platform/short_lock.h: one atomic
// instruction when it is free, none while the process has one thread): no
// record of the holder, no call out; only a thread that gives way
// (SetGiveWay) does more.
//
// The callbacks never throw: an exception cannot travel through the engine's
// C frames.
#ifndef TOVPDF_ENGINE_ENGINE_LOCKS_H
#define TOVPDF_ENGINE_ENGINE_LOCKS_H

#include <mupdf/fitz.h>

#include "platform/short_lock.h"

namespace tov::engine {

class EngineLocks {
 public:
  EngineLocks() = default;
  EngineLocks(const EngineLocks&) = delete;
  EngineLocks& operator=(const EngineLocks&) = delete;

  // The callbacks for fz_new_context, bound to this object; it must outlive
  // the context and every clone of it.
  fz_locks_context Callbacks() noexcept;

  // Purpose: lets the calling thread give way to more urgent work in the
  //          middle of the engine's work: from now on, whenever it is about
  //          to take one of the engine's locks while it holds none (so
  //          nothing it holds can keep another thread waiting; the engine
  //          takes its allocator's lock on nearly every allocation), it
  //          waits for as long as mustWait() says so, asking again every
  //          fraction of a millisecond.
  // Params:  mustWait: asked from that thread only; null ends it. Called
  //          where the thread holds none of the engine's locks (builds
  //          without NDEBUG stop the program otherwise).
  using GiveWay = bool (*)() noexcept;
  static void SetGiveWay(GiveWay mustWait) noexcept;
  // Purpose: the same wait, where the calling thread works outside the
  //          engine and holds none of its locks (a PNG encoder's rows).
  static void GiveWayNow() noexcept;

  // The lock-order check above, for a lock that stands in for one of the
  // engine's numbers elsewhere (own_glyph_cache.h): builds without NDEBUG stop
  // the program where the rule is broken; others do nothing.
  static void NoteTaken(int lock) noexcept;
  static void NoteReleased(int lock) noexcept;

 private:
  static void Lock(void* user, int lock) noexcept;
  static void Unlock(void* user, int lock) noexcept;

  // Each on a cache line of its own, so that threads on different locks do
  // not contend for the line.
  struct alignas(64) Slot {
    tov::platform::ShortLock lock;
  };
  Slot locks_[FZ_LOCK_MAX];
};

}  // namespace tov::engine

#endif
