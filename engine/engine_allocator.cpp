// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/engine_allocator.h"

#include <atomic>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tov::engine {
namespace {

std::atomic<const fz_alloc_context*> gRouted{nullptr};

// Failures not (yet) made good. The engine retries a failed allocation of
// the same size right away, once its store gave memory back, and gives up
// when there was nothing to give: a failure counts until this thread's next
// allocation turns out to be that retry and succeeds.
std::atomic<unsigned long> gShortfalls{0};
// Threads whose last allocation failed (their tPending is set): while there
// are none, which is nearly always, a successful allocation reads nothing
// of its thread's.
std::atomic<int> gPendingThreads{0};
#if defined(__GNUC__) && !defined(_WIN32)
#define TOV_FAST_TLS __attribute__((tls_model("initial-exec")))
#define TOV_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define TOV_FAST_TLS
#define TOV_UNLIKELY(x) (x)
#endif
struct Pending {
  size_t size = 0;
  bool pending = false;
};
thread_local Pending tPending TOV_FAST_TLS;

void NoteResult(void* block, size_t size) noexcept {
  Pending& self = tPending;
  if (block == nullptr) {
    // A retry that failed again is the same shortfall.
    if (!self.pending || self.size != size) gShortfalls.fetch_add(1, std::memory_order_relaxed);
    if (!self.pending) gPendingThreads.fetch_add(1, std::memory_order_relaxed);
    self.pending = true;
    self.size = size;
  } else if (self.pending) {
    if (self.size == size) gShortfalls.fetch_sub(1, std::memory_order_relaxed);
    self.pending = false;
    gPendingThreads.fetch_sub(1, std::memory_order_relaxed);
  }
}

inline void* Counted(void* block, size_t size) noexcept {
  // This thread's own failure raised gPendingThreads on this thread, so it
  // sees its own count.
  if (TOV_UNLIKELY(block == nullptr || gPendingThreads.load(std::memory_order_relaxed) != 0))
    NoteResult(block, size);
  return block;
}

void* Allocate(void*, size_t size) {
  const fz_alloc_context* routed = gRouted.load(std::memory_order_acquire);
  return Counted(routed != nullptr ? routed->malloc(routed->user, size) : std::malloc(size), size);
}

// A large block that grows is likely to grow again, a little at a time: the
// engine grows a cross-reference section's table by one entry for every
// object it adds (a table of a book of 7,700 objects is 300 KB), and each of
// those reallocations copies the whole table to fresh pages whenever the C
// library cannot extend it where it is: a cost that grows with the book.
// So a large block that grows gets an eighth more room than asked for, and
// a reallocation that still fits in the block without giving back more than
// an eighth of it keeps the block as it is.
constexpr size_t kRoomyBlock = 64 * 1024;

void* LibraryReallocate(void* old, size_t size) noexcept {
#if defined(__GLIBC__)
  if (old != nullptr && size >= kRoomyBlock) {
    const size_t usable = malloc_usable_size(old);
    if (size <= usable && size >= usable - usable / 8) return old;
    const size_t roomy = size + size / 8;
    if (size > usable && roomy > size) {
      void* block = std::realloc(old, roomy);
      if (block != nullptr) return block;
    }
  }
#endif
  return std::realloc(old, size);
}

void* Reallocate(void*, void* old, size_t size) {
  const fz_alloc_context* routed = gRouted.load(std::memory_order_acquire);
  return Counted(routed != nullptr ? routed->realloc(routed->user, old, size) : LibraryReallocate(old, size), size);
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
std::atomic<unsigned long> gModuleShortfalls{0};
}  // namespace

void NoteModuleShortfall() noexcept { gModuleShortfalls.fetch_add(1, std::memory_order_relaxed); }

unsigned long ModuleShortfalls() noexcept { return gModuleShortfalls.load(std::memory_order_relaxed); }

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
