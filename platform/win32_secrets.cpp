// The Win32 forms of secret wiping and path kinds.
#if defined(_WIN32)

#include <windows.h>

#include <string>

#include "platform/path_kind.h"
#include "platform/secrets.h"
#include "platform/utf.h"

namespace tov::platform {

void WipeMemory(void* data, std::size_t n) noexcept {
  if (data != nullptr && n > 0) SecureZeroMemory(data, n);
}

__attribute__((noinline)) void WipeStackBelow() noexcept {
  unsigned char area[64 * 1024];
  SecureZeroMemory(area, sizeof area);
  __asm__ __volatile__("" : : "r"(area) : "memory");
}

PathKind KindOfPath(const char* utf8Path) noexcept {
  if (utf8Path == nullptr || *utf8Path == 0) return PathKind::kMissing;
  std::wstring wide;
  try {
    const Utf16String text = Utf8ToUtf16(utf8Path);
    wide.assign(text.begin(), text.end());
  } catch (...) {
    return PathKind::kMissing;
  }
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return GetLastError() == ERROR_ACCESS_DENIED ? PathKind::kUnreadable : PathKind::kMissing;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PathKind::kNotAFile;
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return PathKind::kUnreadable;
  const DWORD type = GetFileType(file);
  CloseHandle(file);
  return type == FILE_TYPE_DISK ? PathKind::kFile : PathKind::kNotAFile;
}

}  // namespace tov::platform

#endif
