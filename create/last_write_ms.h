// SPDX-License-Identifier: AGPL-3.0-or-later
// A file's last-write time in whole milliseconds.
#ifndef TOVPDF_CREATE_LAST_WRITE_MS_H
#define TOVPDF_CREATE_LAST_WRITE_MS_H

#include <cstdint>
#include <string>

namespace tov::create {

// The last-write time of the file at the UTF-8 path, in milliseconds of the
// run time's file clock, the fraction cut toward zero. Only the order of such
// values means anything. A time that cannot be read (no such file) throws
// std::filesystem::filesystem_error.
int64_t LastWriteMs(const std::string& utf8Path);

}  // namespace tov::create

#endif
