// SPDX-License-Identifier: AGPL-3.0-or-later
#include "create/scan_folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "create/last_write_ms.h"
#include "platform/path_text.h"

namespace tov::create {

namespace {

const char* const kPictureMarks[] = {".png", ".jpg", ".jpeg"};

}  // namespace

bool IsPictureCandidate(const std::string& fullPath) {
  for (const char* mark : kPictureMarks) {
    if (fullPath.find(mark) != std::string::npos) return true;
  }
  return false;
}

ImageEntries ScanFolder(const std::string& utf8Folder) {
  namespace fs = std::filesystem;
  ImageEntries entries;
  const std::string folder = tov::platform::NativeFolderText(utf8Folder);
  if (folder.empty()) return entries;

  // The error-code forms: a folder that cannot be listed (or stops being
  // listable half-way) ends the listing, it is not an error of the export.
  std::error_code error;
  fs::directory_iterator it(fs::u8path(folder), error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::string path = tov::platform::JoinPath(folder, it->path().filename().u8string());
    if (!IsPictureCandidate(path)) continue;
    auto entry = std::make_unique<ImageEntry>();
    entry->name = tov::platform::LastPathPart(path);
    entry->time = LastWriteMs(path);  // throws when the time cannot be read
    entry->path = std::move(path);
    entries.push_back(std::move(entry));
  }

  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    if (a->time != b->time) return a->time < b->time;
    return a->path < b->path;
  });
  return entries;
}

}  // namespace tov::create
