// SPDX-License-Identifier: AGPL-3.0-or-later
// The ledger of a private engine context's blocks: what the engine loses is
// given back once the context has gone, and a reallocation keeps the block
// recorded whether it moves, stays or fails.
#include "engine/block_ledger.h"

#include <gtest/gtest.h>
#include <mupdf/pdf.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/engine_allocator.h"

namespace {

// The blocks the engine allocator hands out below the ledger, and whether
// the next allocation below fails.
std::atomic<long> gBelow{0};
std::atomic<bool> gFailNext{false};

void* Malloc(void*, size_t n) {
  if (gFailNext.exchange(false)) return nullptr;
  void* p = std::malloc(n);
  if (p != nullptr) ++gBelow;
  return p;
}
void* Realloc(void*, void* old, size_t n) {
  if (old == nullptr) return Malloc(nullptr, n);
  if (gFailNext.exchange(false)) return nullptr;
  return std::realloc(old, n);
}
void Free(void*, void* p) {
  if (p != nullptr) --gBelow;
  std::free(p);
}
const fz_alloc_context kCounting = {nullptr, Malloc, Realloc, Free};

class BlockLedgerTest : public ::testing::Test {
 protected:
  void SetUp() override { tov::engine::RouteEngineAllocations(&kCounting); }
  void TearDown() override {
    gFailNext.store(false);
    tov::engine::RouteEngineAllocations(nullptr);
  }
};

TEST_F(BlockLedgerTest, WhatTheEngineLosesIsGivenBackWhenTheContextGoes) {
  const long before = gBelow.load();
  {
    tov::engine::BlockLedger ledger;
    fz_context* ctx = tov::engine::NewEngineContext(nullptr, FZ_STORE_UNLIMITED, ledger.Allocator());
    ASSERT_NE(ctx, nullptr);
    EXPECT_GT(ledger.Outstanding(), 0u);
    fz_try(ctx) {
      pdf_document* doc = pdf_create_document(ctx);
      // Kept by nothing: as the engine's writer loses its trailer.
      pdf_obj* lost = pdf_new_dict(ctx, doc, 4);
      pdf_dict_put_int(ctx, lost, PDF_NAME(Size), 7);
      pdf_drop_document(ctx, doc);
    }
    fz_catch(ctx) { ADD_FAILURE() << fz_caught_message(ctx); }
    fz_drop_context(ctx);
    // The dictionary, its entries and the number are what is left.
    EXPECT_GT(ledger.Outstanding(), 0u);
    EXPECT_EQ(gBelow.load() - before, static_cast<long>(ledger.Outstanding()));
  }
  EXPECT_EQ(gBelow.load(), before);
}

TEST_F(BlockLedgerTest, AReallocatedBlockStaysRecordedAndKeepsItsBytes) {
  const long before = gBelow.load();
  {
    tov::engine::BlockLedger ledger;
    const fz_alloc_context* a = ledger.Allocator();
    auto* block = static_cast<unsigned char*>(a->malloc(a->user, 16));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
    std::memcpy(block, "fifteen letters", 16);
    void* other = a->malloc(a->user, 3);  // a neighbour in the list
    ASSERT_NE(other, nullptr);
    // Larger: the block may move; its bytes go with it.
    block = static_cast<unsigned char*>(a->realloc(a->user, block, 100000));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, "fifteen letters", 16), 0);
    EXPECT_EQ(ledger.Outstanding(), 2u);
    // A reallocation that fails leaves the block as it was, still recorded.
    gFailNext.store(true);
    EXPECT_EQ(a->realloc(a->user, block, 200000), nullptr);
    EXPECT_EQ(std::memcmp(block, "fifteen letters", 16), 0);
    EXPECT_EQ(ledger.Outstanding(), 2u);
    gFailNext.store(true);
    EXPECT_EQ(a->malloc(a->user, 8), nullptr);
    EXPECT_EQ(ledger.Outstanding(), 2u);
    a->free(a->user, other);
    EXPECT_EQ(ledger.Outstanding(), 1u);
    a->free(a->user, nullptr);
    // The block left is the ledger's to give back.
  }
  EXPECT_EQ(gBelow.load(), before);
}

}  // namespace
