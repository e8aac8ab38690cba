// SPDX-License-Identifier: AGPL-3.0-or-later
#include "create/last_write_ms.h"

#include <chrono>
#include <filesystem>

namespace tov::create {

int64_t LastWriteMs(const std::string& utf8Path) {
  namespace fs = std::filesystem;
  const fs::file_time_type written = fs::last_write_time(fs::u8path(utf8Path));
  // duration_cast cuts toward zero, as a signed division of the clock's ticks.
  return std::chrono::duration_cast<std::chrono::milliseconds>(written.time_since_epoch()).count();
}

}  // namespace tov::create
