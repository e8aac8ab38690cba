// SPDX-License-Identifier: AGPL-3.0-or-later
// An allocator for one private engine context that records every block it
// gives out, so that blocks the engine loses are given back when the
// context goes.
//
// The engine of this version loses memory on some failure paths, where no
// caller can reach it: its writer (writexref in pdf-write.c) builds the
// trailer dictionary of the file it writes without a try block, so a save
// that fails while it writes the trailer (memory, or a full disk) loses that
// dictionary. A context made for one call (pictures to PDF) and dropped at
// its end can give back all of that at once: what is still recorded after
// fz_drop_context is what the engine lost.
//
// The blocks come from the module's engine allocator (engine_allocator.h),
// with a small header in front. One thread only: for a context without lock
// functions that one thread uses.
#ifndef TOVPDF_ENGINE_BLOCK_LEDGER_H
#define TOVPDF_ENGINE_BLOCK_LEDGER_H

#include <mupdf/fitz.h>

#include <cstddef>

namespace tov::engine {

class BlockLedger {
 public:
  BlockLedger() noexcept;
  // Gives back every block still recorded: only once the context that used
  // Allocator() is dropped.
  ~BlockLedger();
  BlockLedger(const BlockLedger&) = delete;
  BlockLedger& operator=(const BlockLedger&) = delete;

  // Purpose: the allocator to make the context with (NewEngineContext's
  //          allocator parameter). Valid while the ledger lives.
  const fz_alloc_context* Allocator() const noexcept { return &allocator_; }

  // Purpose: how many blocks are given out and not yet given back.
  size_t Outstanding() const noexcept { return outstanding_; }

 private:
  // In front of each block; its size keeps the block's alignment.
  union alignas(alignof(std::max_align_t)) Header {
    struct {
      Header* previous;
      Header* next;
    } links;
    unsigned char room[2 * sizeof(void*)];
  };

  static void* Allocate(void* user, size_t size);
  static void* Reallocate(void* user, void* old, size_t size);
  static void Free(void* user, void* block);
  void Link(Header* header) noexcept;
  void Unlink(Header* header) noexcept;

  fz_alloc_context allocator_;
  Header ring_;  // the list's head: ring_.links.next is the newest block
  size_t outstanding_ = 0;
};

}  // namespace tov::engine

#endif
