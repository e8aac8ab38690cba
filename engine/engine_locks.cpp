#include "engine/engine_locks.h"

namespace tov::engine {

fz_locks_context EngineLocks::Callbacks() noexcept {
  fz_locks_context locks;
  locks.user = this;
  locks.lock = Lock;
  locks.unlock = Unlock;
  return locks;
}

// One recursive lock serves every lock number.
void EngineLocks::Lock(void* user, int /*lock*/) { static_cast<EngineLocks*>(user)->lock_.Lock(); }

void EngineLocks::Unlock(void* user, int /*lock*/) {
  static_cast<EngineLocks*>(user)->lock_.Unlock();
}

}  // namespace tov::engine
