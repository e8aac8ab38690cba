// SPDX-License-Identifier: AGPL-3.0-or-later
// Scheduling priority of the calling thread.
#ifndef TOVPDF_PLATFORM_THREAD_PRIORITY_H
#define TOVPDF_PLATFORM_THREAD_PRIORITY_H

namespace tov::platform {

// Lowers the calling thread's priority one step below normal (on Linux: its
// nice value raised by one). Best effort: returns false when the system
// refused, and the thread then runs at its old priority.
bool LowerCurrentThreadPriority() noexcept;

}  // namespace tov::platform

#endif
