// SPDX-License-Identifier: AGPL-3.0-or-later
// Files and folders for tests.
#ifndef TOVPDF_TESTS_SUPPORT_FILES_H
#define TOVPDF_TESTS_SUPPORT_FILES_H

#include <string>

#include "tovpdf/tovpdf.h"

namespace tovtest {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// UTF-8 -> UTF-16 for passing paths to the module (ASCII and BMP only needed).
std::basic_string<tovchar_t> U16(const std::string& utf8);
std::string U8(const tovchar_t* utf16);

}  // namespace tovtest

#endif
