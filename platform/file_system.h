// File-system queries.
#ifndef TOVPDF_PLATFORM_FILE_SYSTEM_H
#define TOVPDF_PLATFORM_FILE_SYSTEM_H

namespace tov::platform {

// True when something (a file or a folder) exists at the UTF-8 path.
bool PathExists(const char* utf8Path) noexcept;

// The path separator of this system.
#if defined(_WIN32)
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

}  // namespace tov::platform

#endif
