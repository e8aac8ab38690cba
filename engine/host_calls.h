// SPDX-License-Identifier: AGPL-3.0-or-later
// Whether the host is inside one of the module's page-turn calls at the
// moment (loading a page, drawing one), for background work that gives way
// to it (engine/engine_locks.h: SetGiveWay).
//
// The calls that a page turn makes hold a HostCallScope for their length;
// background threads read HostCallsActive() at each of their engine locks,
// so it is one atomic load.
#ifndef TOVPDF_ENGINE_HOST_CALLS_H
#define TOVPDF_ENGINE_HOST_CALLS_H

#include <atomic>

namespace tov::engine {

// Host calls in progress (any thread), counted by HostCallScope.
int HostCallsActive() noexcept;

// Counts the calling thread as inside a host call for its scope.
class HostCallScope {
 public:
  HostCallScope() noexcept;
  ~HostCallScope();
  HostCallScope(const HostCallScope&) = delete;
  HostCallScope& operator=(const HostCallScope&) = delete;
};

}  // namespace tov::engine

#endif
