// SPDX-License-Identifier: AGPL-3.0-or-later
// The processors this process may run on.
#ifndef TOVPDF_PLATFORM_PROCESSORS_H
#define TOVPDF_PLATFORM_PROCESSORS_H

namespace tov::platform {

// The number of processors that are online and that this process may use
// (its affinity mask on Linux, the active processors of its group on
// Windows); at least 1.
int UsableProcessorCount() noexcept;

}  // namespace tov::platform

#endif
