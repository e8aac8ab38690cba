// SPDX-License-Identifier: AGPL-3.0-or-later
// A file's last-write time in whole milliseconds.
#ifndef TOVPDF_CREATE_LAST_WRITE_MS_H
#define TOVPDF_CREATE_LAST_WRITE_MS_H

#include <cstdint>
#include <string>

#include "engine/status.h"
#include "platform/folder.h"

namespace tov::create {

// A last write of nanoseconds since 1970 in whole milliseconds (rounded
// down, also before 1970).
int64_t WholeMilliseconds(int64_t nanoseconds) noexcept;

// The facts of the regular file at the UTF-8 path (after symbolic links).
// kNotFound for nothing there (a link that points nowhere), kNotRegularFile
// for a folder, pipe, device or socket, kFileSystem for a link loop or when
// the system refuses to say; the status's message says which.
tov::engine::Result<tov::platform::FileFacts> RegularFileFacts(const std::string& utf8Path) noexcept;

// The last-write time of the regular file at the UTF-8 path (after symbolic
// links), in whole milliseconds since 1970; the failures of RegularFileFacts.
tov::engine::Result<int64_t> LastWriteMs(const std::string& utf8Path) noexcept;

}  // namespace tov::create

#endif
