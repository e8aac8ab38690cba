// SPDX-License-Identifier: AGPL-3.0-or-later
// The Windows forms of platform/folder.h.
#if defined(_WIN32)

#include <windows.h>

#include <string>

#include "platform/folder.h"
#include "platform/utf.h"

namespace tov::platform {

namespace {

// 100-nanosecond intervals from 1601 to 1970.
constexpr int64_t kEpochDifference = 116444736000000000LL;

// Both factors matter: ticks are 100 ns long and count from 1601. One second after the start of
// 1970 is 116444736010000000 ticks, which leaves 10000000 after the subtraction and so 1000000000
// ns.
int64_t UnixNs(FILETIME time) noexcept {
  const int64_t ticks = (static_cast<int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return (ticks - kEpochDifference) * 100;
}

std::wstring WidePath(const std::string& utf8) {
  const Utf16String text = Utf8ToUtf16(utf8.c_str());
  return std::wstring(text.begin(), text.end());
}

}  // namespace

// Only a folder is reported as kNotRegular. The facts are filled in for kRegular alone and may be
// null.
PathKind StatPath(const char* utf8Path, FileFacts* facts) noexcept {
  if (utf8Path == nullptr || *utf8Path == 0) return PathKind::kMissing;
  WIN32_FILE_ATTRIBUTE_DATA data;
  try {
    if (!GetFileAttributesExW(WidePath(utf8Path).c_str(), GetFileExInfoStandard, &data)) {
      const DWORD error = GetLastError();
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::kMissing
                                                                              : PathKind::kUnreadable;
    }
  } catch (...) {
    // Converting the path allocates; running out of memory must not escape a noexcept function.
    return PathKind::kUnreadable;
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PathKind::kNotRegular;
  if (facts != nullptr) {
    facts->size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    facts->modifiedNs = UnixNs(data.ftLastWriteTime);
    facts->device = 0;
    facts->inode = 0;
  }
  return PathKind::kRegular;
}

// Unlike in StatPath, facts must not be null here. It is left untouched on failure.
bool FactsOf(FileHandle file, FileFacts* facts) noexcept {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(file.value), &info)) return false;
  facts->size = (static_cast<int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  facts->modifiedNs = UnixNs(info.ftLastWriteTime);
  facts->device = 0;  // as StatPath, which cannot say
  facts->inode = 0;
  return true;
}

// Appends bare names, not paths, and subfolders are among them. On a false return, names may
// already hold part of the listing.
bool ListFolder(const std::string& utf8Folder, std::vector<std::string>* names) {
  std::wstring pattern = WidePath(utf8Folder);
  // Both "C:\docs" and "C:\docs\" become "C:\docs\*". An empty folder name stays "*", which lists
  // the current folder.
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  // Closes the search on every way out, including an exception from the conversion or from
  // push_back.
  struct Closer {
    HANDLE h;
    ~Closer() { FindClose(h); }
  } closer{find};
  do {
    const std::wstring name(found.cFileName);
    if (name == L"." || name == L"..") continue;
    names->push_back(Utf16ToUtf8(reinterpret_cast<const tovchar_t*>(name.c_str()), name.size()));
  } while (FindNextFileW(find, &found));
  // FindNextFileW returns zero at the end and on an error alike; only the error code tells a
  // complete listing from a broken one.
  return GetLastError() == ERROR_NO_MORE_FILES;
}

}  // namespace tov::platform

#endif  // _WIN32
