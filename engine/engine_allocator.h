// SPDX-License-Identifier: AGPL-3.0-or-later
// The allocator of every engine context the module makes (the host's
// context, private contexts, the pictures-to-PDF and flattening contexts;
// clones share their parent's). By default it is the C library's
// malloc/realloc/free, as the engine's own default is.
//
// Its one seam: the module's internal tests route it through an allocator of
// their own, to make the engine's allocation number N fail as well as the
// module's C++ allocations. Nothing of this is exported from the shared
// library.
#ifndef TOVPDF_ENGINE_ENGINE_ALLOCATOR_H
#define TOVPDF_ENGINE_ENGINE_ALLOCATOR_H

#include <mupdf/fitz.h>

#include "engine/engine_messages.h"

namespace tov::engine {

// Purpose: the allocator to give fz_new_context.
// Returns: a pointer to a table that lives as long as the process.
const fz_alloc_context* EngineAllocator() noexcept;

// Purpose: fz_new_context with the module's allocator (EngineAllocator), or
//          with `allocator`, one that allocates through it (a BlockLedger's).
// Params:  locks, storeBytes - as fz_new_context takes them.
// Returns: the new context, or null when the engine could not make it.
fz_context* NewEngineContext(const fz_locks_context* locks, size_t storeBytes,
                             const fz_alloc_context* allocator = nullptr) noexcept;

// Purpose: whether this thread is inside NewEngineContext. The engine's
//          fz_new_context of this version frees its store twice when an
//          allocation of its own fails half-way; tests that fail
//          allocations let those through (no caller can mend it).
bool MakingEngineContext() noexcept;

// Purpose: how many engine allocations have failed for good so far, on
//          every thread: the allocation failed and the engine did not get it
//          on its retry (after it gave back what its caches held). The
//          engine does not always raise such a failure: it may draw a page
//          without a font it could not load, or read a missing object as
//          null. A result made while this count grew is not to be trusted.
// Returns: the count; it only grows, but for a failure on another thread
//          that the engine's retry makes good at the same moment.
unsigned long EngineAllocationShortfalls() noexcept;

// Purpose: counts a shortage of memory that the module itself met and went
//          on from (a std::bad_alloc it caught where the work goes on
//          without a part, as a page's walk of its annotations), so that a
//          ShortfallWatch around the work sees it too. Thread-safe.
void NoteModuleShortfall() noexcept;

// Purpose: how many NoteModuleShortfall calls there were, on every thread.
unsigned long ModuleShortfalls() noexcept;

// Whether the engine ran short of memory while the object lived, on any
// thread: an allocation failed for good (EngineAllocationShortfalls) or the
// engine said that memory ran out (EngineOutOfMemoryMessages). The result of
// the work it watched may then be missing parts the engine left out. Both
// are watched: the count of allocations takes an allocation of the same
// size right after a failure for the engine's retry, so that it misses a
// failure the engine raised, caught and went on from with such an
// allocation; the engine's message of that error is counted. Allocations
// the engine makes without raising an error when they fail (its caches,
// libjpeg's) give no message; the allocations' count sees those. The
// module's own shortages that it went on from (NoteModuleShortfall) count
// as well.
class ShortfallWatch {
 public:
  ShortfallWatch() noexcept
      : allocations_(EngineAllocationShortfalls()), messages_(EngineOutOfMemoryMessages()), module_(ModuleShortfalls()) {}
  bool RanShort() const noexcept {
    return EngineAllocationShortfalls() > allocations_ || EngineOutOfMemoryMessages() > messages_ ||
           ModuleShortfalls() > module_;
  }

 private:
  unsigned long allocations_;
  unsigned long messages_;
  unsigned long module_;
};

// Purpose: routes every later engine allocation through `routed` (a test
//          seam; no host reaches it).
// Params:  routed - the allocator to use, or null for the C library's again.
//          It must stay valid while it is routed, and it must take back
//          memory the C library's malloc gave (and the other way round):
//          blocks allocated before a change are freed after it.
void RouteEngineAllocations(const fz_alloc_context* routed) noexcept;

}  // namespace tov::engine

#endif
