// SPDX-License-Identifier: AGPL-3.0-or-later
// The module's debug output channel: one line per message.
#ifndef TOVPDF_PLATFORM_DEBUG_OUTPUT_H
#define TOVPDF_PLATFORM_DEBUG_OUTPUT_H

#include "tovpdf/tovpdf.h"

namespace tov::platform {

// Writes the message as one line (on Linux: to standard error, UTF-8).
void DebugOutput(const tovchar_t* message) noexcept;

}  // namespace tov::platform

#endif
