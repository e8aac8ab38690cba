// What a path names, for telling the host why a file cannot be opened.
#ifndef TOVPDF_PLATFORM_PATH_KIND_H
#define TOVPDF_PLATFORM_PATH_KIND_H

namespace tov::platform {

enum class PathKind {
  kMissing,     // nothing there (or a path that cannot name anything)
  kFile,        // a regular file that can be opened for reading
  kUnreadable,  // a regular file that cannot be opened for reading
  kNotAFile,    // a folder, device, pipe or socket
};

PathKind KindOfPath(const char* utf8Path) noexcept;

}  // namespace tov::platform

#endif
