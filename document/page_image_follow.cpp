// SPDX-License-Identifier: AGPL-3.0-or-later
#include "document/page_image_follow.h"

#include <cstdio>
#include <string>

#include "document/page_image_name.h"
#include "platform/file_system.h"

namespace tov::document {

namespace {

// A name beside `name` that no file has: name + suffix, then + a number.
std::string FreeName(const std::string& name, const char* suffix) {
  std::string candidate = name + suffix;
  for (int n = 2; tov::platform::PathExists(candidate.c_str()); ++n)
    candidate = name + suffix + "-" + std::to_string(n);
  return candidate;
}

bool RenameFile(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

// Moves whatever file has `name` aside.
void MoveAside(const std::string& name) {
  if (tov::platform::PathExists(name.c_str())) RenameFile(name, FreeName(name, ".removed"));
}

struct Moving {
  std::string temporary;
  int32_t to;
  bool annotated;
};

}  // namespace

void FollowPages(PageImageRecord* record, const std::vector<int32_t>& newOfOld, int32_t newCount) {
  tovchar_t prefix[PageImageRecord::kPrefixUnits];
  record->CopyPrefix(prefix);
  if (prefix[0] == 0) return;

  std::vector<uint8_t> oldFlags(newOfOld.size(), 0);
  for (size_t i = 0; i < newOfOld.size(); ++i) {
    uint8_t flags = 0;
    tovchar_t unused[PageImageRecord::kPrefixUnits];
    if (record->Lookup(static_cast<int32_t>(i), &flags, unused)) oldFlags[i] = flags;
  }

  // Step 1: every image of a page whose index changes goes to a name of its
  // own; a deleted page's image goes aside.
  std::vector<Moving> moving;
  std::vector<bool> destination(static_cast<size_t>(newCount), false);
  std::vector<bool> kept(static_cast<size_t>(newCount), false);
  for (size_t i = 0; i < newOfOld.size(); ++i) {
    const int32_t to = newOfOld[i];
    if (to == static_cast<int32_t>(i)) {
      kept[static_cast<size_t>(to)] = true;
      continue;
    }
    if (to >= 0) destination[static_cast<size_t>(to)] = true;
    for (const bool annotated : {false, true}) {
      const std::string name = PageImageNameUtf8(prefix, static_cast<int32_t>(i), annotated);
      if (!tov::platform::PathExists(name.c_str())) continue;
      if (to < 0) {
        MoveAside(name);
        continue;
      }
      const std::string temporary = FreeName(name, ".moving");
      if (RenameFile(name, temporary)) moving.push_back(Moving{temporary, to, annotated});
    }
  }
  // Every index that changed (a moved page's new one, a new page's) must not
  // keep an image of another page: what is still there goes aside.
  for (int32_t j = 0; j < newCount; ++j) {
    if (kept[static_cast<size_t>(j)]) continue;
    MoveAside(PageImageNameUtf8(prefix, j, false));
    MoveAside(PageImageNameUtf8(prefix, j, true));
  }
  // Step 2: to the new names.
  std::vector<uint8_t> newFlags(static_cast<size_t>(newCount), 0);
  for (int32_t j = 0; j < newCount; ++j)
    if (kept[static_cast<size_t>(j)]) newFlags[static_cast<size_t>(j)] = oldFlags[static_cast<size_t>(j)];
  for (const Moving& m : moving) {
    const std::string name = PageImageNameUtf8(prefix, m.to, m.annotated);
    if (RenameFile(m.temporary, name))
      newFlags[static_cast<size_t>(m.to)] =
          PageImageRecord::kExists | (m.annotated ? PageImageRecord::kAnnotated : 0);
  }
  // Pages that the record had but whose image was not on disk stay unknown.
  record->Replace(newFlags);
}

}  // namespace tov::document
