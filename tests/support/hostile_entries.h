// SPDX-License-Identifier: AGPL-3.0-or-later
// Hostile folder entries and paths: things at a path that are no regular
// file that can be read (named pipes, devices, a socket, folders, links
// that point nowhere or round in a circle, a file no one may read). Every
// call that takes a path or lists a folder meets each of them in the tests,
// in a child process with a time limit (tests/support/bounded_child.h).
#ifndef TOVPDF_TESTS_SUPPORT_HOSTILE_ENTRIES_H
#define TOVPDF_TESTS_SUPPORT_HOSTILE_ENTRIES_H

#include <functional>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace tovtest {

struct HostileEntry {
  const char* name;  // a file name without extension, unique in the table
  // Makes the entry at path (whose name carries the extension wanted:
  // a good file of that kind stands behind the unreadable one); dir is the
  // test's folder, for what a link points at. False when it could not.
  std::function<bool(const std::string& path, const TempDir& dir)> make;
  // The system's administrator reads it anyway (tests running as root
  // leave it out: it would be a good file for them).
  bool rootReads = false;
};

// Every hostile kind of entry.
const std::vector<HostileEntry>& HostileEntries();

// True when the entry is hostile to this process (see rootReads).
bool AppliesHere(const HostileEntry& entry);

}  // namespace tovtest

#endif
