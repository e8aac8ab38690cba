// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/engine_allocator.h"

#include <atomic>
#include <cstdlib>

namespace tov::engine {
namespace {

std::atomic<const fz_alloc_context*> gRouted{nullptr};

// Failures not (yet) made good. The engine retries a failed allocation of
// the same size right away, once its store gave memory back, and gives up
// when there was nothing to give: a failure counts until this thread's next
// allocation turns out to be that retry and succeeds.
std::atomic<unsigned long> gShortfalls{0};
thread_local size_t tPendingSize = 0;
thread_local bool tPending = false;

void* Counted(void* block, size_t size) noexcept {
  if (block == nullptr) {
    // A retry that failed again is the same shortfall.
    if (!tPending || tPendingSize != size) gShortfalls.fetch_add(1, std::memory_order_relaxed);
    tPending = true;
    tPendingSize = size;
  } else if (tPending) {
    if (tPendingSize == size) gShortfalls.fetch_sub(1, std::memory_order_relaxed);
    tPending = false;
  }
  return block;
}

void* Allocate(void*, size_t size) {
  const fz_alloc_context* routed = gRouted.load(std::memory_order_acquire);
  return Counted(routed != nullptr ? routed->malloc(routed->user, size) : std::malloc(size), size);
}

void* Reallocate(void*, void* old, size_t size) {
  const fz_alloc_context* routed = gRouted.load(std::memory_order_acquire);
  return Counted(routed != nullptr ? routed->realloc(routed->user, old, size) : std::realloc(old, size), size);
}

void Free(void*, void* block) {
  const fz_alloc_context* routed = gRouted.load(std::memory_order_acquire);
  if (routed != nullptr) {
    routed->free(routed->user, block);
    return;
  }
  std::free(block);
}

}  // namespace

unsigned long EngineAllocationShortfalls() noexcept { return gShortfalls.load(std::memory_order_relaxed); }

namespace {

const fz_alloc_context kEngineAllocator = {nullptr, Allocate, Reallocate, Free};

}  // namespace

const fz_alloc_context* EngineAllocator() noexcept { return &kEngineAllocator; }

namespace {
thread_local bool tMakingContext = false;
}  // namespace

fz_context* NewEngineContext(const fz_locks_context* locks, size_t storeBytes,
                             const fz_alloc_context* allocator) noexcept {
  tMakingContext = true;
  fz_context* ctx = fz_new_context(allocator != nullptr ? allocator : &kEngineAllocator, locks, storeBytes);
  tMakingContext = false;
  return ctx;
}

bool MakingEngineContext() noexcept { return tMakingContext; }

void RouteEngineAllocations(const fz_alloc_context* routed) noexcept {
  gRouted.store(routed, std::memory_order_release);
}

}  // namespace tov::engine
