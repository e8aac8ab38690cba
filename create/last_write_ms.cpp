// SPDX-License-Identifier: AGPL-3.0-or-later
#include "create/last_write_ms.h"

namespace tov::create {

using tov::engine::Status;
using tov::engine::StatusCode;

int64_t WholeMilliseconds(int64_t nanoseconds) noexcept {
  const int64_t ms = nanoseconds / 1000000;
  // Division truncates toward zero, so a negative remainder means the quotient is one above the
  // floor: -1500000 ns gives -1 with remainder -500000, hence -2, while -2000000 leaves no
  // remainder and stays -2.
  return (nanoseconds % 1000000 < 0) ? ms - 1 : ms;
}

tov::engine::Result<tov::platform::FileFacts> RegularFileFacts(const std::string& utf8Path) noexcept {
  tov::platform::FileFacts facts;
  switch (tov::platform::StatPath(utf8Path.c_str(), &facts)) {
    case tov::platform::PathKind::kRegular:
      return facts;
    case tov::platform::PathKind::kMissing:
      return Status(StatusCode::kNotFound, "nothing there (or a link that points nowhere)");
    case tov::platform::PathKind::kNotRegular:
      return Status(StatusCode::kNotRegularFile, "not a regular file (a folder, pipe, device or socket)");
    case tov::platform::PathKind::kLinkLoop:
      return Status(StatusCode::kFileSystem, "symbolic links that lead round in a circle");
    case tov::platform::PathKind::kUnreadable:
      // Goes to the return after the switch, which also covers a value outside the listed kinds,
      // so every path yields a Result.
      break;
  }
  return Status(StatusCode::kFileSystem, "the system refuses to say what it is");
}

tov::engine::Result<int64_t> LastWriteMs(const std::string& utf8Path) noexcept {
  const tov::engine::Result<tov::platform::FileFacts> facts = RegularFileFacts(utf8Path);
  // Hands on the code and message unchanged; value() is read only once this check has passed.
  if (!facts) return facts.status();
  return WholeMilliseconds(facts.value().modifiedNs);
}

}  // namespace tov::create
