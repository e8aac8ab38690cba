// SPDX-License-Identifier: AGPL-3.0-or-later
#include "create/scan_folder.h"

#include <algorithm>

#include "create/last_write_ms.h"
#include "engine/engine_messages.h"
#include "platform/folder.h"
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
  ImageEntries entries;
  const std::string folder = tov::platform::NativeFolderText(utf8Folder);
  if (folder.empty()) return entries;

  // A folder that cannot be listed (or stops being listable half-way) ends
  // the listing with what it gave; it is not an error of the export.
  std::vector<std::string> names;
  tov::platform::ListFolder(folder, &names);
  for (const std::string& entryName : names) {
    std::string path = tov::platform::JoinPath(folder, entryName);
    if (!IsPictureCandidate(path)) continue;
    // Only regular files are ever opened: a folder, named pipe, device or
    // socket, a link that points nowhere or round in a circle, is left out
    // with a warning, without opening it.
    const tov::engine::Result<tov::platform::FileFacts> facts = RegularFileFacts(path);
    if (!facts) {
      const std::string line = "skipping '" + path + "': " + facts.status().message();
      tov::engine::ReportModuleMessage(TOV_MESSAGE_WARNING, line.c_str());
      continue;
    }
    auto entry = std::make_unique<ImageEntry>();
    entry->name = tov::platform::LastPathPart(path);
    entry->time = WholeMilliseconds(facts.value().modifiedNs);
    entry->scanned = true;
    entry->facts = facts.value();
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
