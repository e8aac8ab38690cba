// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/block_ledger.h"

#include "engine/engine_allocator.h"

namespace tov::engine {

// The ring starts out linked to itself, so Link and Unlink need no null checks, even for the first
// or last block. The allocator carries this object's address as its user pointer.
BlockLedger::BlockLedger() noexcept : allocator_{this, Allocate, Reallocate, Free} {
  ring_.links.previous = &ring_;
  ring_.links.next = &ring_;
}

BlockLedger::~BlockLedger() {
  const fz_alloc_context* below = EngineAllocator();
  while (ring_.links.next != &ring_) {
    // Each pass takes the newest block; Unlink must come before the free because it reads the
    // links stored inside that block.
    Header* header = ring_.links.next;
    Unlink(header);
    below->free(below->user, header);
  }
}

void BlockLedger::Link(Header* header) noexcept {
  header->links.previous = &ring_;
  header->links.next = ring_.links.next;
  // Must run before the head is redirected, while ring_.links.next still names the old newest
  // block, or the ring itself when empty.
  ring_.links.next->links.previous = header;
  ring_.links.next = header;
  ++outstanding_;
}

void BlockLedger::Unlink(Header* header) noexcept {
  header->links.previous->links.next = header->links.next;
  header->links.next->links.previous = header->links.previous;
  --outstanding_;
}

void* BlockLedger::Allocate(void* user, size_t size) {
  // Keeps the sum from wrapping: with a 16-byte header, a size 8 below the maximum would ask for
  // only 7 bytes.
  if (size > static_cast<size_t>(-1) - sizeof(Header)) return nullptr;
  const fz_alloc_context* below = EngineAllocator();
  auto* header = static_cast<Header*>(below->malloc(below->user, sizeof(Header) + size));
  if (header == nullptr) return nullptr;
  static_cast<BlockLedger*>(user)->Link(header);
  return header + 1;
}

void* BlockLedger::Reallocate(void* user, void* old, size_t size) {
  if (old == nullptr) return Allocate(user, size);
  if (size > static_cast<size_t>(-1) - sizeof(Header)) return nullptr;
  auto* ledger = static_cast<BlockLedger*>(user);
  const fz_alloc_context* below = EngineAllocator();
  Header* header = static_cast<Header*>(old) - 1;
  // Out of the list while the block may move; back in whatever happens
  // (a failed reallocation leaves the old block as it was).
  ledger->Unlink(header);
  // The header keeps this request above zero even for size 0, so null here means failure.
  auto* moved = static_cast<Header*>(below->realloc(below->user, header, sizeof(Header) + size));
  if (moved == nullptr) {
    ledger->Link(header);
    return nullptr;
  }
  ledger->Link(moved);
  return moved + 1;
}

void BlockLedger::Free(void* user, void* block) {
  if (block == nullptr) return;
  Header* header = static_cast<Header*>(block) - 1;
  static_cast<BlockLedger*>(user)->Unlink(header);
  const fz_alloc_context* below = EngineAllocator();
  below->free(below->user, header);
}

}  // namespace tov::engine
