// SPDX-License-Identifier: AGPL-3.0-or-later
#include "summary/chapter_rule.h"

#include <algorithm>

namespace tov::summary {

int32_t ChapterOf(const std::vector<TovOutlineItem>& items, int32_t pageIndex) {
  int32_t best = -1;
  int32_t bestPage = -1;
  for (size_t i = 0; i < items.size(); ++i) {
    const int32_t page = items[i].target.pageIndex;
    if (page < 0 || page > pageIndex || page < bestPage) continue;
    best = static_cast<int32_t>(i);
    bestPage = page;
  }
  return best;
}

std::vector<int32_t> ChapterPath(const std::vector<TovOutlineItem>& items, int32_t index) {
  std::vector<int32_t> path;
  // Parents come before their children, so the walk up ends; the bound keeps
  // it finite whatever the items say.
  for (int32_t at = index; at >= 0 && static_cast<size_t>(at) < items.size() && path.size() <= items.size();
       at = items[static_cast<size_t>(at)].parent) {
    path.push_back(at);
    if (items[static_cast<size_t>(at)].parent >= at) break;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace tov::summary
