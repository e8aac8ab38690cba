// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/host_calls.h"

namespace tov::engine {

namespace {

// A count, not a flag: with two scopes open, ending one leaves 1, still active.
std::atomic<int> gActive{0};

}  // namespace

// Relaxed order: the count may be stale once returned and orders no other memory.
int HostCallsActive() noexcept { return gActive.load(std::memory_order_relaxed); }

HostCallScope::HostCallScope() noexcept { gActive.fetch_add(1, std::memory_order_relaxed); }

HostCallScope::~HostCallScope() { gActive.fetch_sub(1, std::memory_order_relaxed); }

}  // namespace tov::engine
